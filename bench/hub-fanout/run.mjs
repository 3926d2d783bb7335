#!/usr/bin/env node
// Hub fan-out on loopback: BENCH_CLIENTS WebSocket clients (one receiving user, many
// connections) in one channel group, one sender signalling typing at BENCH_RATE per second for
// BENCH_SECONDS. Every signal is delivered to every client; prints deliveries per second and
// the p50/p99 delay from send to receipt as `name: value unit` lines.
//
//   node bench/hub-fanout/run.mjs              (after building build/service/quorvel-service)
//   BENCH_CLIENTS=1000 BENCH_RATE=25 BENCH_SECONDS=10 node bench/hub-fanout/run.mjs
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const WebSocket = createRequire(path.join(repoRoot, "ui/package.json"))("ws");
const binary = process.env.QUORVEL_SERVICE_BIN ?? path.join(repoRoot, "build/service/quorvel-service");
const clients = Number(process.env.BENCH_CLIENTS ?? 1000);
const rate = Number(process.env.BENCH_RATE ?? 25);
const seconds = Number(process.env.BENCH_SECONDS ?? 10);
const signals = Math.round(rate * seconds);
const RS = "\x1e";

function startService(dataDir) {
  const child = spawn(binary, ["--port", "0", "--data-dir", dataDir], { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    child.once("exit", (code) => reject(new Error(`quorvel-service exited early (${code})`)));
    lines.on("line", (line) => {
      const match = /^listening on (\S+)$/.exec(line.trim());
      if (match) resolve({ child, origin: match[1] });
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
  return response.status === 204 ? undefined : response.json();
}

async function register(origin, username) {
  const catalog = await api(origin, "GET", "/legal/catalog");
  return api(origin, "POST", "/auth/register", {
    username,
    email: `${username}@example.test`,
    password: "correct horse battery",
    acceptedLegalDocuments: catalog.documents.filter((d) => d.requiredForRegistration).map((d) => ({ slug: d.slug, version: d.version })),
  });
}

/** A hub socket after the handshake; `onRecord` sees every later record. */
function hubSocket(origin, token, onRecord) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`${origin.replace("http", "ws")}/hubs/chat?access_token=${encodeURIComponent(token)}`);
    let shaken = false;
    socket.on("error", reject);
    socket.on("open", () => socket.send(`{"protocol":"json","version":1}${RS}`));
    socket.on("message", (data) => {
      for (const text of data.toString().split(RS)) {
        if (!text) continue;
        if (!shaken) {
          shaken = true;
          resolve(socket);
          continue;
        }
        onRecord(JSON.parse(text));
      }
    });
  });
}

function invoke(socket, pending, id, target, args) {
  return new Promise((resolve, reject) => {
    pending.set(id, (record) => (record.error ? reject(new Error(record.error)) : resolve()));
    socket.send(JSON.stringify({ type: 1, invocationId: id, target, arguments: args }) + RS);
  });
}

function percentile(sorted, p) {
  return sorted[Math.max(0, Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1))];
}

const dataDir = await mkdtemp(path.join(tmpdir(), "quorvel-bench-hub-"));
const { child, origin } = await startService(dataDir);
const sockets = [];
try {
  const sender = await register(origin, "sender");
  const receiver = await register(origin, "receiver");
  const server = await api(origin, "POST", "/servers", { name: "Bench" }, sender.accessToken);
  const channel = await api(origin, "POST", `/servers/${server.id}/channels`, { name: "general", type: "text" }, sender.accessToken);
  const invite = await api(origin, "POST", `/servers/${server.id}/invites`, {}, sender.accessToken);
  await api(origin, "POST", `/invites/${invite.code}/join`, undefined, receiver.accessToken);

  const sentAt = new Float64Array(signals);
  const delays = new Float64Array(clients * signals);
  let delivered = 0;
  let lastReceipt = 0;
  let allDone;
  const done = new Promise((resolve) => (allDone = resolve));

  const joinBatch = 50;
  for (let start = 0; start < clients; start += joinBatch) {
    await Promise.all(
      Array.from({ length: Math.min(joinBatch, clients - start) }, async (_, offset) => {
        const index = start + offset;
        const pending = new Map();
        let received = 0;
        const socket = await hubSocket(origin, receiver.accessToken, (record) => {
          if (record.type === 3) return pending.get(record.invocationId)?.(record);
          if (record.type !== 1 || record.target !== "TypingStarted") return;
          const now = performance.now();
          delays[index * signals + received] = now - sentAt[received];
          received += 1;
          delivered += 1;
          lastReceipt = now;
          if (delivered === clients * signals) allDone();
        });
        sockets.push(socket);
        await invoke(socket, pending, "join", "JoinChannel", [channel.id]);
      }),
    );
  }

  const senderPending = new Map();
  const senderSocket = await hubSocket(origin, sender.accessToken, (record) => {
    if (record.type === 3) senderPending.get(record.invocationId)?.(record);
  });
  sockets.push(senderSocket);

  // Fixed rate from one clock: a late tick sends at once but does not shift later ticks.
  const began = performance.now();
  for (let k = 0; k < signals; k += 1) {
    const due = began + (k * 1000) / rate;
    const wait = due - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    sentAt[k] = performance.now();
    senderSocket.send(JSON.stringify({ type: 1, target: "StartTyping", arguments: [channel.id] }) + RS);
  }
  await Promise.race([done, new Promise((resolve) => setTimeout(resolve, 15_000))]);

  const measured = delays.slice(0, clients * signals).filter((d, i) => i < clients * signals && d > 0).sort();
  const elapsed = (lastReceipt - began) / 1000;
  console.log(`hub-fanout-clients: ${clients} connections`);
  console.log(`hub-fanout-offered: ${rate * clients} deliveries/s`);
  console.log(`hub-fanout-delivered: ${delivered} of ${clients * signals} deliveries`);
  console.log(`hub-fanout-throughput: ${Math.round(delivered / elapsed)} deliveries/s`);
  console.log(`hub-fanout-latency-p50: ${percentile(measured, 50).toFixed(1)} ms`);
  console.log(`hub-fanout-latency-p99: ${percentile(measured, 99).toFixed(1)} ms`);
  console.log(`hub-fanout-latency-max: ${measured[measured.length - 1].toFixed(1)} ms`);
} finally {
  for (const socket of sockets) socket.terminate();
  child.kill("SIGTERM");
  await new Promise((resolve) => child.once("exit", resolve));
  await rm(dataDir, { recursive: true, force: true });
}
