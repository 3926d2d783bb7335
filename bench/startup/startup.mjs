// Start-up time (exec to the interface's first contentful paint) and proportional memory (PSS
// summed over every process of the application) once painted: the host window against the
// same interface bundle in headless Chromium, in one run. Prints `name: value unit` lines.
//
// Run inside a desktop session: scripts/with-desktop-session.sh node bench/startup/startup.mjs
import { spawn } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { HostSession, freePort, repoRoot, waitFor } from "../../host/tests/gui/support/host.mjs";

const runs = Number(process.env.RUNS ?? 5);
const requireFromUi = createRequire(path.join(repoRoot, "ui/package.json"));
const { chromium } = requireFromUi("playwright-core");
const dist = path.join(repoRoot, "ui/dist");

const paintScript = `
  const entry = performance.getEntriesByName('first-contentful-paint')[0];
  return entry ? performance.timeOrigin + entry.startTime : null;`;

function descendants(pid) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // The process ended while we looked.
    }
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}

function pssKiB(pid) {
  let total = 0;
  for (const p of descendants(pid)) {
    try {
      const match = readFileSync(`/proc/${p}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
      if (match) total += Number(match[1]);
    } catch {
      // Gone already.
    }
  }
  return total;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The host as it starts by default (compositing chosen from the GL renderer) and with
// accelerated compositing forced on, which is what it did before it looked at the renderer.
const hostModes = [
  { name: "host", args: [] },
  { name: "host_compositing_on", args: ["--compositing=on"] },
];

async function measureHost(args) {
  const started = Date.now();
  const session = await HostSession.start({ args });
  try {
    const paint = await waitFor("first paint in the host", () => session.execute(paintScript));
    return { ms: paint - started, pss: pssKiB(session.hostPid) };
  } finally {
    await session.stop();
  }
}

function serveDist() {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".png": "image/png" };
  const server = createServer((req, res) => {
    let file = path.join(dist, decodeURIComponent(new URL(req.url, "http://x").pathname));
    if (!file.startsWith(dist) || !existsSync(file) || statSync(file).isDirectory()) file = path.join(dist, "index.html");
    res.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function measureChromium(url) {
  const debugPort = await freePort();
  const profile = mkdtempSync(path.join(tmpdir(), "quorvel-bench-chromium-"));
  const started = Date.now();
  const child = spawn("/usr/bin/chromium", [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`, `--remote-debugging-port=${debugPort}`, url,
  ], { stdio: "ignore", detached: true });
  const exited = new Promise((r) => child.once("exit", r));
  try {
    const browser = await waitFor("chromium's debugging port", () =>
      chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`).catch(() => null));
    const page = await waitFor("the page", () => browser.contexts()[0]?.pages()[0]);
    const paint = await waitFor("first paint in chromium", () => page.evaluate(`(() => { ${paintScript} })()`));
    const pss = pssKiB(child.pid);
    await browser.close().catch(() => {});
    return { ms: paint - started, pss };
  } finally {
    process.kill(-child.pid, "SIGTERM"); // the whole process group: renderer and helpers too
    await exited;
    await waitFor("chromium's helpers to end", () => {
      try {
        process.kill(-child.pid, 0);
        return false;
      } catch {
        return true;
      }
    });
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

const server = await serveDist();
const url = `http://127.0.0.1:${server.address().port}/`;
const host = Object.fromEntries(hostModes.map((m) => [m.name, []]));
const browser = [];
for (let i = 0; i < runs; i++) {
  for (const mode of hostModes) host[mode.name].push(await measureHost(mode.args));
  browser.push(await measureChromium(url));
}
server.close();

const chromeMs = median(browser.map((r) => r.ms));
const chromePss = median(browser.map((r) => r.pss)) / 1024;
console.log(`startup.chromium.first_paint: ${chromeMs.toFixed(0)} ms`);
console.log(`startup.chromium.pss: ${chromePss.toFixed(1)} MiB`);
for (const mode of hostModes) {
  const hostMs = median(host[mode.name].map((r) => r.ms));
  const hostPss = median(host[mode.name].map((r) => r.pss)) / 1024;
  console.log(`startup.${mode.name}.first_paint: ${hostMs.toFixed(0)} ms`);
  console.log(`startup.${mode.name}.first_paint_ratio: ${(hostMs / chromeMs).toFixed(2)} x`);
  console.log(`startup.${mode.name}.pss: ${hostPss.toFixed(1)} MiB`);
  console.log(`startup.${mode.name}.pss_ratio: ${(hostPss / chromePss).toFixed(2)} x`);
}
