#!/usr/bin/env node
// Sign-in throughput of the local service: a bounded number of logins sent over 32 concurrent
// keep-alive connections on loopback. Prints `name: value unit` lines.
//
//   node bench/service-auth/run.mjs            (after building build/service/quorvel-service)
//   BENCH_LOGINS=2000 BENCH_CONNECTIONS=32 node bench/service-auth/run.mjs
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const binary = process.env.QUORVEL_SERVICE_BIN ?? path.join(repoRoot, "build/service/quorvel-service");
const logins = Number(process.env.BENCH_LOGINS ?? 640);
const connections = Number(process.env.BENCH_CONNECTIONS ?? 32);
const threads = process.env.BENCH_THREADS ?? "4";

function startService(dataDir) {
  const child = spawn(binary, ["--port", "0", "--data-dir", dataDir, "--threads", threads], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    child.once("exit", (code) => reject(new Error(`quorvel-service exited early (${code})`)));
    lines.on("line", (line) => {
      const match = /^listening on (\S+)$/.exec(line.trim());
      if (match) resolve({ child, origin: match[1] });
    });
  });
}

function request(agent, origin, method, target, body) {
  const payload = body === undefined ? undefined : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = http.request(
      new URL(target, origin),
      { method, agent, headers: payload ? { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(payload) } : {} },
      (res) => {
        let text = "";
        res.setEncoding("utf8");
        res.on("data", (chunk) => (text += chunk));
        res.on("end", () => resolve({ status: res.statusCode, body: text }));
      },
    );
    req.on("error", reject);
    if (payload) req.write(payload);
    req.end();
  });
}

function percentile(sorted, p) {
  const index = Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1);
  return sorted[Math.max(0, index)];
}

const dataDir = await mkdtemp(path.join(tmpdir(), "quorvel-bench-auth-"));
const { child, origin } = await startService(dataDir);
const exited = new Promise((resolve) => child.once("exit", resolve));
const agent = new http.Agent({ keepAlive: true, maxSockets: connections });
try {
  const catalog = JSON.parse((await request(agent, origin, "GET", "/api/legal/catalog")).body);
  const accepted = catalog.documents.filter((d) => d.requiredForRegistration).map((d) => ({ slug: d.slug, version: d.version }));
  const password = "bench password 1";
  const registered = await request(agent, origin, "POST", "/api/auth/register", {
    username: "bench", email: "bench@example.com", password, acceptedLegalDocuments: accepted,
  });
  if (registered.status !== 200) throw new Error(`registration failed: ${registered.body}`);

  const latencies = [];
  let next = 0;
  let failures = 0;
  const worker = async () => {
    while (next < logins) {
      next += 1;
      const started = process.hrtime.bigint();
      const answer = await request(agent, origin, "POST", "/api/auth/login", { identifier: "bench", password });
      latencies.push(Number(process.hrtime.bigint() - started) / 1e6);
      if (answer.status !== 200) failures += 1;
    }
  };
  const started = process.hrtime.bigint();
  await Promise.all(Array.from({ length: connections }, worker));
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  latencies.sort((a, b) => a - b);

  console.log(`service-auth-logins: ${latencies.length} requests`);
  console.log(`service-auth-connections: ${connections} connections`);
  console.log(`service-auth-failed-logins: ${failures} requests`);
  console.log(`service-auth-logins-per-second: ${(latencies.length / seconds).toFixed(1)} logins/s`);
  console.log(`service-auth-login-p50: ${percentile(latencies, 50).toFixed(1)} ms`);
  console.log(`service-auth-login-p99: ${percentile(latencies, 99).toFixed(1)} ms`);
} finally {
  agent.destroy();
  child.kill("SIGTERM");
  await exited;
  await rm(dataDir, { recursive: true, force: true });
}
