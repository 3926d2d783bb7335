#!/usr/bin/env node
// A channel timeline with BENCH_LOADED (5,000) loaded messages in the real interface: time to
// the first rows after opening the channel, time to page back to the whole history, frame
// times while BENCH_ARRIVALS (500) new messages arrive through the hub at BENCH_RATE (50) per
// second, and the DOM node count. Prints `name: value unit` lines per engine.
//
//   node bench/timeline/run.mjs                       (Chromium only, after `make test`'s build)
//   scripts/with-desktop-session.sh node bench/timeline/run.mjs --webkit   (also the host window)
//
// Needs build/service/quorvel-service (QUORVEL_SERVICE_BIN), ui/dist, and for --webkit
// build/quorvel.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const requireFromUi = createRequire(path.join(repoRoot, "ui/package.json"));
const buildDir = process.env.BUILD_DIR ?? "build";
const binary = process.env.QUORVEL_SERVICE_BIN ?? path.join(repoRoot, buildDir, "service/quorvel-service");
const webRoot = process.env.QUORVEL_WEB_ROOT ?? path.join(repoRoot, "ui/dist");
const loaded = Number(process.env.BENCH_LOADED ?? 5000);
const arrivals = Number(process.env.BENCH_ARRIVALS ?? 500);
const rate = Number(process.env.BENCH_RATE ?? 50);
const withWebKit = process.argv.includes("--webkit");

function startService() {
  const dataDir = mkdtempSync(path.join(tmpdir(), "quorvel-bench-timeline-"));
  const child = spawn(binary, ["--port", "0", "--data-dir", dataDir, "--web-root", webRoot], { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    let output = "";
    child.once("exit", (code) => reject(new Error(`quorvel-service exited early (${code})`)));
    child.stdout.on("data", (chunk) => {
      output += chunk;
      const match = /listening on (\S+)/.exec(output);
      if (match) {
        child.stdout.removeAllListeners("data");
        child.stdout.resume();
        resolve({
          origin: match[1],
          stop: () => {
            child.kill("SIGTERM");
            rmSync(dataDir, { recursive: true, force: true });
          },
        });
      }
    });
  });
}

async function api(origin, method, route, body, token) {
  const response = await fetch(`${origin}/api${route}`, {
    method,
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${await response.text()}`);
  const text = await response.text();
  return text ? JSON.parse(text) : undefined;
}

async function account(origin, username) {
  const catalog = await api(origin, "GET", "/legal/catalog");
  const password = "correct horse battery";
  await api(origin, "POST", "/auth/register", {
    username,
    displayName: username,
    email: `${username}@example.test`,
    password,
    acceptedLegalDocuments: catalog.documents.filter((d) => d.requiredForRegistration).map((d) => ({ slug: d.slug, version: d.version })),
  });
  const session = await api(origin, "POST", "/auth/login", { identifier: username, password });
  return { username, password, token: session.accessToken };
}

const post = (origin, user, channelId, content) =>
  api(origin, "POST", `/channels/${channelId}/messages`, { content, replyToMessageId: null, attachments: [] }, user.token);

/** A server with one text channel holding `count` messages by the writer, the reader a member. */
async function fixture(origin, tag) {
  const writer = await account(origin, `writer${tag}`);
  const reader = await account(origin, `reader${tag}`);
  const server = await api(origin, "POST", "/servers", { name: `Bench ${tag}` }, writer.token);
  const channel = await api(origin, "POST", `/servers/${server.id}/channels`, { name: "general", type: "text" }, writer.token);
  const invite = await api(origin, "POST", `/servers/${server.id}/invites`, {}, writer.token);
  await api(origin, "POST", `/invites/${encodeURIComponent(invite.code)}/join`, undefined, reader.token);
  const words = "signal noise latency buffer frame socket render scroll anchor thread".split(" ");
  let next = 0;
  const workers = Array.from({ length: 8 }, async () => {
    while (next < loaded) {
      const i = next++;
      const text = Array.from({ length: 4 + (i % 17) }, (_, k) => words[(i + k) % words.length]).join(" ");
      await post(origin, writer, channel.id, `#${i + 1} ${text}${i % 9 === 0 ? " https://example.test/page" : ""}`);
    }
  });
  await Promise.all(workers);
  return { writer, reader, server, channel };
}

// In-page code, run the same way in both engines: synchronous snippets that start work and
// leave results on `window`, polled from here.
const page = {
  rowCount: "return document.querySelectorAll('.message-row').length;",
  nodeCount: "return document.getElementsByTagName('*').length;",
  openChannel: (serverName) => `
    const dock = [...document.querySelectorAll('.server-dock .dock-button')].find((b) => b.title === ${JSON.stringify(serverName)});
    if (!dock) return false;
    dock.click();
    return true;`,
  clickChannel: `
    const row = [...document.querySelectorAll('.channel-tree .channel-row')].find((r) => r.textContent.includes('general'));
    if (!row) return false;
    window.__benchOpenedAt = performance.now();
    window.__benchFirstRows = null;
    const watch = () => {
      if (document.querySelector('.message-row')) window.__benchFirstRows = performance.now() - window.__benchOpenedAt;
      else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
    (row.querySelector('button') ?? row).click();
    return true;`,
  firstRows: "return window.__benchFirstRows;",
  scrollTop: `
    const scroller = document.querySelector('.message-timeline-scroll');
    if (scroller) scroller.scrollTop = 0;
    return !!scroller;`,
  scrollBottom: `
    const scroller = document.querySelector('.message-timeline-scroll');
    scroller.scrollTop = scroller.scrollHeight;
    return true;`,
  startFrames: `
    window.__benchFrames = [];
    window.__benchRunning = true;
    let last = performance.now();
    const tick = (now) => {
      window.__benchFrames.push(now - last);
      last = now;
      if (window.__benchRunning) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    return true;`,
  stopFrames: `
    window.__benchRunning = false;
    return window.__benchFrames;`,
};

function summary(frames) {
  const sorted = [...frames].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { count: frames.length, p50: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1], over32: frames.filter((f) => f > 32).length };
}

async function poll(what, check, timeoutMs = 120_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function measure(engine, run, origin, data) {
  const label = (name) => `${engine}.${name}`;
  await poll("the server in the dock", () => run(page.openChannel(data.server.name)));
  await poll("the channel in the tree", () => run(page.clickChannel));
  const firstRows = await poll("the first rows", () => run(page.firstRows));
  console.log(`${label("first_rows")}: ${firstRows.toFixed(0)} ms`);

  const pagingStart = performance.now();
  for (;;) {
    const count = await run(page.rowCount);
    if (count >= loaded) break;
    await run(page.scrollTop);
    await poll(`more than ${count} rows`, async () => (await run(page.rowCount)) > count, 30_000);
  }
  console.log(`${label("page_to_all")}: ${(performance.now() - pagingStart).toFixed(0)} ms for ${loaded} messages`);
  await run(page.scrollBottom);
  await new Promise((r) => setTimeout(r, 500));

  // The same frame measurement with nothing arriving: what the machine gives an idle page.
  await run(page.startFrames);
  await new Promise((r) => setTimeout(r, 3000));
  const idle = summary(await run(page.stopFrames));
  console.log(`${label("idle_frames")}: ${idle.count} frames, p50 ${idle.p50.toFixed(1)} ms, p95 ${idle.p95.toFixed(1)} ms, max ${idle.max.toFixed(1)} ms, ${idle.over32} over 32 ms`);

  await run(page.startFrames);
  const start = performance.now();
  for (let i = 0; i < arrivals; i += 1) {
    const due = start + (i * 1000) / rate;
    const wait = due - performance.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    void post(origin, data.writer, data.channel.id, `arrival ${i + 1} of ${arrivals}`);
  }
  await poll("every arrival drawn", async () => (await run(page.rowCount)) >= loaded + arrivals);
  const frames = summary(await run(page.stopFrames));
  console.log(`${label("arrival_frames")}: ${frames.count} frames, p50 ${frames.p50.toFixed(1)} ms, p95 ${frames.p95.toFixed(1)} ms, max ${frames.max.toFixed(1)} ms, ${frames.over32} over 32 ms`);
  console.log(`${label("dom_nodes")}: ${await run(page.nodeCount)} nodes with ${await run(page.rowCount)} rows`);
}

async function chromiumRun(origin) {
  const { chromium } = requireFromUi("playwright-core");
  const data = await fixture(origin, "c");
  const browser = await chromium.launch({
    executablePath: process.env.QUORVEL_CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--no-first-run", "--disable-background-networking"],
  });
  try {
    const context = await browser.newContext({ locale: "en-US", viewport: { width: 1280, height: 860 } });
    const tab = await context.newPage();
    await tab.goto(origin);
    await tab.getByRole("textbox", { name: "Username or email" }).fill(data.reader.username);
    await tab.getByLabel("Password").fill(data.reader.password);
    await tab.getByRole("button", { name: "Sign in" }).click();
    await measure("chromium", (script) => tab.evaluate(new Function(script)), origin, data);
  } finally {
    await browser.close();
  }
}

// The host window as it starts by default (compositing chosen from the GL renderer) and, with
// `engine` webkitgtk_compositing_on, forced onto the GPU path as it was before.
async function webkitRun(origin, engine, args, tag) {
  const { HostSession, forgetStoredSession } = await import("../../host/tests/gui/support/host.mjs");
  const data = await fixture(origin, tag);
  // A window run before this one left its sign-in in the keyring; nothing stored is fine too.
  await forgetStoredSession().catch(() => {});
  const session = await HostSession.start({ args, env: { QUORVEL_API_ORIGIN: origin } });
  try {
    await session.signIn(data.reader);
    const decision = session.hostLog().match(/accelerated compositing (on|off)/)?.[1] ?? "unknown";
    console.log(`${engine}.compositing: ${decision}`);
    await measure(engine, (script) => session.execute(script), origin, data);
  } finally {
    await session.stop();
  }
}

const service = await startService();
try {
  console.log(`loaded: ${loaded} messages, arrivals: ${arrivals} at ${rate}/s`);
  await chromiumRun(service.origin);
  if (withWebKit) {
    await webkitRun(service.origin, "webkitgtk", [], "w");
    await webkitRun(service.origin, "webkitgtk_compositing_on", ["--compositing=on"], "g");
  }
} finally {
  service.stop();
}
