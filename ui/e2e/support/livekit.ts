// A real LiveKit server for end-to-end voice tests: free loopback ports, a fresh key and secret
// in a private key file, webhooks to the local service, and a stop that waits for the child.
// Like every WebRTC peer in tests it belongs inside a loopback-only network namespace
// (`unshare -n`); the configuration binds 127.0.0.1 only and offers loopback candidates.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync } from "node:fs";
import { chmod, mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { startService, type RunningService, type StartServiceOptions } from "./service";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const livekitBinary = process.env.QUORVEL_LIVEKIT_BIN ?? path.join(repoRoot, ".tools/bin/livekit-server");

export interface StartLiveKitOptions {
  /** Where LiveKit posts its webhooks, normally `http://127.0.0.1:<service port>/livekit/webhook`. */
  webhookUrl?: string;
  /** How long to wait for the server to answer, in milliseconds. */
  startTimeoutMs?: number;
}

export interface RunningLiveKit {
  /** The ws:// address clients join. */
  url: string;
  /** The same server's HTTP address (its room API). */
  httpUrl: string;
  /** "<key>: <secret>", mode 0600: hand it to the service as `livekit.keysFile`. */
  keysFile: string;
  apiKey: string;
  apiSecret: string;
  log(): string;
  stop(): Promise<void>;
}

/** A loopback TCP port nobody listens on right now. */
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? resolve(address.port) : reject(new Error("no port"))));
    });
  });
}

export async function startLiveKit(options: StartLiveKitOptions = {}): Promise<RunningLiveKit> {
  if (!existsSync(livekitBinary)) {
    throw new Error(`the LiveKit server is not built (${livekitBinary}): run scripts/install-deps.sh`);
  }
  const dir = await mkdtemp(path.join(tmpdir(), "quorvel-livekit-"));
  const [port, tcpPort, udpPort] = [await freePort(), await freePort(), await freePort()];
  const apiKey = `test${randomBytes(4).toString("hex")}`;
  const apiSecret = randomBytes(30).toString("base64url");
  const keysFile = path.join(dir, "livekit-keys");
  await writeFile(keysFile, `${apiKey}: ${apiSecret}\n`, { mode: 0o600 });
  await chmod(keysFile, 0o600);
  const config = [
    `port: ${port}`,
    "bind_addresses: [127.0.0.1]",
    `rtc: {tcp_port: ${tcpPort}, udp_port: ${udpPort}, node_ip: 127.0.0.1, use_external_ip: false, enable_loopback_candidate: true}`,
    `key_file: ${keysFile}`,
    "room: {auto_create: true, empty_timeout: 60, enable_remote_unmute: true}",
    options.webhookUrl ? `webhook: {api_key: ${apiKey}, urls: ['${options.webhookUrl}']}` : "",
  ].join("\n");
  const configFile = path.join(dir, "livekit.yaml");
  await writeFile(configFile, `${config}\n`);

  const child = spawn(livekitBinary, ["--config", configFile], { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout?.on("data", (chunk: Buffer) => (output += chunk.toString()));
  child.stderr?.on("data", (chunk: Buffer) => (output += chunk.toString()));
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  let running = true;
  void exited.then(() => (running = false));

  const stop = async () => {
    if (running) {
      child.kill("SIGTERM");
      const killer = setTimeout(() => child.kill("SIGKILL"), 5_000);
      await exited;
      clearTimeout(killer);
    }
    await rm(dir, { recursive: true, force: true });
  };

  const httpUrl = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + (options.startTimeoutMs ?? 15_000);
  for (;;) {
    if (!running) {
      await stop();
      throw new Error(`the LiveKit server ended at start: ${output.trim()}`);
    }
    const answered = await fetch(httpUrl).then(
      (response) => response.ok,
      () => false,
    );
    if (answered) break;
    if (Date.now() > deadline) {
      await stop();
      throw new Error(`the LiveKit server did not answer within the time allowed: ${output.trim()}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return { url: `ws://127.0.0.1:${port}`, httpUrl, keysFile, apiKey, apiSecret, log: () => output, stop };
}

/**
 * The service with voice: picks the service's port first so LiveKit's webhooks can name it, then
 * starts LiveKit and the service. `stop()` stops both and waits for them.
 */
export async function startVoiceService(
  options: Omit<StartServiceOptions, "livekit" | "port"> = {},
): Promise<{ service: RunningService; livekit: RunningLiveKit; stop(): Promise<void> }> {
  const port = await freePort();
  const livekit = await startLiveKit({ webhookUrl: `http://127.0.0.1:${port}/livekit/webhook` });
  let service: RunningService;
  try {
    service = await startService({ ...options, port, livekit: { url: livekit.url, keysFile: livekit.keysFile } });
  } catch (error) {
    await livekit.stop();
    throw error;
  }
  return {
    service,
    livekit,
    stop: async () => {
      await service.stop();
      await livekit.stop();
    },
  };
}
