// Attachments through the local service on loopback: a 25 MiB file posted to the store through a
// presigned form and read back through a signed link, by this client (Node's fetch, the way the
// interface does it) against curl with the same kind of form and link, median of RUNS; then the
// service's memory sampled from /proc while a 25 MiB form streams in slowly, against before.
// Prints `name: value unit` lines.
//
// node bench/attachments/run.mjs   (BUILD_DIR, default build; RUNS, default 5)
import { execFile, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);
const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const binary = path.join(repoRoot, process.env.BUILD_DIR ?? "build", "service/quorvel-service");
const runs = Number(process.env.RUNS ?? 5);
const size = 25 * 1024 * 1024;
const mib = size / (1024 * 1024);

const work = mkdtempSync(path.join(tmpdir(), "quorvel-bench-attachments-"));
const dataDir = path.join(work, "data");
const filePath = path.join(work, "big.bin");
const bytes = randomBytes(size);
writeFileSync(filePath, bytes);

const child = spawn(binary, ["--listen", "127.0.0.1", "--port", "0", "--data-dir", dataDir], { stdio: ["ignore", "pipe", "pipe"] });
const exited = new Promise((resolve) => child.once("exit", resolve));
let output = "";
child.stdout.on("data", (c) => (output += c));
child.stderr.on("data", (c) => (output = (output + c).slice(-20000)));

async function until(what, check) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline || child.exitCode !== null) throw new Error(`no ${what}:\n${output}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rate = (ms) => mib / (ms / 1000);

function memory(pid) {
  const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
  const pss = Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
  return { rss, pss };
}

try {
  const origin = await until("listening line", () => /listening on (http:\/\/\S+)/.exec(output)?.[1]);
  async function api(method, route, body, token) {
    const response = await fetch(`${origin}/api${route}`, {
      method,
      headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${await response.text()}`);
    const text = await response.text();
    return text ? JSON.parse(text) : undefined;
  }
  const account = { username: "bench_files", displayName: "Bench Files", email: "bench-files@example.test", password: "correct horse 9" };
  const catalog = await (await fetch(`${origin}/api/legal/catalog`)).json();
  await api("POST", "/auth/register", {
    ...account,
    acceptedLegalDocuments: catalog.documents.filter((d) => d.requiredForRegistration).map((d) => ({ slug: d.slug, version: d.version })),
  });
  const token = (await api("POST", "/auth/login", { identifier: account.username, password: account.password })).accessToken;
  const server = await api("POST", "/servers", { name: "Bench Files" }, token);
  const channel = await api("POST", `/servers/${server.id}/channels`, { name: "files", type: "text" }, token);
  const newSession = () =>
    api("POST", `/channels/${channel.id}/messages/attachments/upload-session`, { fileName: "big.bin", contentType: "application/octet-stream", size }, token);
  // A signed link to a stored object comes with a message that carries it.
  async function linkTo(objectKey) {
    const message = await api("POST", `/channels/${channel.id}/messages`, { content: "the file", replyToMessageId: null, attachments: [{ objectKey, fileName: "big.bin" }] }, token);
    const attachment = message.attachments[0];
    return async () => (await api("GET", `/channels/${channel.id}/messages/${message.id}/attachments/${attachment.id}/access-url`, undefined, token)).url;
  }

  // Memory first, while the service is fresh (an earlier transfer's freed pages would hide
  // growth): sampled every 20 ms while a form streams in at about 25 MiB/s, then while its
  // object is read back through a signed link.
  const session = await newSession();
  const boundary = `----bench${randomBytes(8).toString("hex")}`;
  const head = Buffer.from(
    Object.entries(session.fields)
      .map(([name, value]) => `--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`)
      .join("") +
      `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="big.bin"\r\nContent-Type: application/octet-stream\r\n\r\n`,
  );
  const tail = Buffer.from(`\r\n--${boundary}--\r\n`);
  const sample = () => {
    const first = memory(child.pid);
    const peak = { ...first };
    const timer = setInterval(() => {
      const now = memory(child.pid);
      peak.rss = Math.max(peak.rss, now.rss);
      peak.pss = Math.max(peak.pss, now.pss);
    }, 20);
    return { first, peak, stop: () => clearInterval(timer) };
  };
  const during = sample();
  const before = during.first;
  const peak = during.peak;
  const target = new URL(session.uploadUrl);
  const status = await new Promise((resolve, reject) => {
    const req = request(
      { host: target.hostname, port: target.port, path: target.pathname, method: "POST", headers: { "Content-Type": `multipart/form-data; boundary=${boundary}`, "Content-Length": head.length + size + tail.length } },
      (res) => {
        res.resume();
        res.on("end", () => resolve(res.statusCode));
      },
    );
    req.on("error", reject);
    req.write(head);
    const chunk = 1024 * 1024;
    let sent = 0;
    const next = () => {
      if (sent >= size) {
        req.end(tail);
        return;
      }
      req.write(bytes.subarray(sent, sent + chunk));
      sent += chunk;
      setTimeout(next, 40);
    };
    next();
  });
  during.stop();
  if (status < 200 || status >= 300) throw new Error(`the slow form was refused: ${status}`);
  console.log(`attachments.service_memory.rss_before: ${(before.rss / 1024).toFixed(1)} MiB`);
  console.log(`attachments.service_memory.rss_peak_during_25mib_upload: ${(peak.rss / 1024).toFixed(1)} MiB`);
  console.log(`attachments.service_memory.rss_growth_upload: ${((peak.rss - before.rss) / 1024).toFixed(1)} MiB`);
  console.log(`attachments.service_memory.pss_before: ${(before.pss / 1024).toFixed(1)} MiB`);
  console.log(`attachments.service_memory.pss_peak_during_25mib_upload: ${(peak.pss / 1024).toFixed(1)} MiB`);
  console.log(`attachments.service_memory.pss_growth_upload: ${((peak.pss - before.pss) / 1024).toFixed(1)} MiB`);
  const link = await linkTo(session.objectKey);
  const reading = sample();
  const read = Buffer.from(await (await fetch(await link())).arrayBuffer());
  reading.stop();
  if (!read.equals(bytes)) throw new Error("the download differs from the upload");
  console.log(`attachments.service_memory.rss_peak_during_25mib_download: ${(reading.peak.rss / 1024).toFixed(1)} MiB`);
  console.log(`attachments.service_memory.rss_growth_download: ${((reading.peak.rss - reading.first.rss) / 1024).toFixed(1)} MiB`);

  const viaFetch = { up: [], down: [] };
  const viaCurl = { up: [], down: [] };
  for (let i = 0; i < runs; i++) {
    let session = await newSession();
    const form = new FormData();
    for (const [name, value] of Object.entries(session.fields)) form.append(name, value);
    form.append("file", new Blob([bytes], { type: "application/octet-stream" }), "big.bin");
    let started = performance.now();
    const posted = await fetch(session.uploadUrl, { method: "POST", body: form });
    if (!posted.ok) throw new Error(`the store refused the form: ${posted.status} ${await posted.text()}`);
    await posted.arrayBuffer();
    viaFetch.up.push(performance.now() - started);

    session = await newSession();
    const fields = Object.entries(session.fields).flatMap(([name, value]) => ["--form-string", `${name}=${value}`]);
    started = performance.now();
    const { stdout } = await run("curl", ["-sS", "-o", "/dev/null", "-w", "%{http_code}", ...fields, "-F", `file=@${filePath};type=application/octet-stream`, session.uploadUrl]);
    viaCurl.up.push(performance.now() - started);
    if (!stdout.startsWith("2")) throw new Error(`curl's form was refused: ${stdout}`);

    let url = await link();
    started = performance.now();
    const got = Buffer.from(await (await fetch(url)).arrayBuffer());
    viaFetch.down.push(performance.now() - started);
    if (!got.equals(bytes)) throw new Error("the download differs from the upload");

    url = await link();
    const copy = path.join(work, "copy.bin");
    started = performance.now();
    await run("curl", ["-sS", "--fail", "-o", copy, url]);
    viaCurl.down.push(performance.now() - started);
    if (statSync(copy).size !== size) throw new Error("curl's download is short");
  }
  for (const [name, fetchMs, curlMs] of [
    ["upload", median(viaFetch.up), median(viaCurl.up)],
    ["download", median(viaFetch.down), median(viaCurl.down)],
  ]) {
    console.log(`attachments.${name}_25mib.client: ${rate(fetchMs).toFixed(1)} MiB/s`);
    console.log(`attachments.${name}_25mib.curl: ${rate(curlMs).toFixed(1)} MiB/s`);
    console.log(`attachments.${name}_25mib.ratio_client_to_curl: ${(rate(fetchMs) / rate(curlMs)).toFixed(3)} x`);
  }

} finally {
  if (child.exitCode === null) {
    child.kill("SIGTERM");
    await exited;
  }
  rmSync(work, { recursive: true, force: true });
}
