// Starts the real local service (build/service/quorvel-service) for end-to-end tests: a free
// loopback port chosen by the kernel, a throw-away data folder, and a clean stop that waits for
// the child so no zombie is left behind.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

export const serviceBinary = process.env.QUORVEL_SERVICE_BIN ?? path.join(repoRoot, "build/service/quorvel-service");
export const builtInterface = process.env.QUORVEL_WEB_ROOT ?? path.join(repoRoot, "ui/dist");

export interface StartServiceOptions {
  /** Serve a built interface at `/`: `true` for ui/dist, or a folder path. */
  webRoot?: boolean | string;
  /** Access token lifetime in seconds (the service's default is 900). */
  accessTokenTtlSeconds?: number;
  /** Refresh token lifetime in seconds. */
  refreshTokenTtlSeconds?: number;
  /** Extra origins allowed for cross-origin requests (the host's origin is always allowed). */
  allowedOrigins?: string[];
  /** Reuse an existing data folder instead of a fresh temporary one (it is then not removed). */
  dataDir?: string;
  /** A fixed loopback port (default: a free one the kernel picks); lets a test restart the service where the page expects it. */
  port?: number;
  /** How long to wait for the "listening on" line, in milliseconds. */
  startTimeoutMs?: number;
  /**
   * Voice through a LiveKit server started by `startLiveKit` (./livekit.ts). LiveKit's webhooks
   * must reach this service: give both the same fixed `port` (see `startVoiceService`).
   */
  livekit?: { url: string; keysFile: string; iceServersFile?: string; reconcileSeconds?: number };
}

export interface RunningService {
  /** e.g. "http://127.0.0.1:40123" */
  origin: string;
  dataDir: string;
  /** Everything the service wrote to stderr so far (one line per request). */
  log(): string;
  /** Restrict an account platform-wide (by username, e-mail or id) through the admin subcommand. */
  restrictAccount(user: string, reason?: string): Promise<void>;
  /** Lift a platform-wide restriction. */
  liftRestriction(user: string): Promise<void>;
  /** Stops the service (SIGTERM, then SIGKILL if it does not exit) and waits for it. */
  stop(): Promise<void>;
}

const listeningLine = /^listening on (http:\/\/\S+)$/;

export async function startService(options: StartServiceOptions = {}): Promise<RunningService> {
  if (!existsSync(serviceBinary)) {
    throw new Error(`${serviceBinary} is missing: build it with \`cmake --build build --target quorvel-service\``);
  }
  const ownsDataDir = options.dataDir === undefined;
  const dataDir = options.dataDir ?? (await mkdtemp(path.join(tmpdir(), "quorvel-service-")));

  const args = ["--listen", "127.0.0.1", "--port", String(options.port ?? 0), "--data-dir", dataDir];
  if (options.webRoot) args.push("--web-root", options.webRoot === true ? builtInterface : options.webRoot);
  if (options.accessTokenTtlSeconds !== undefined) args.push("--access-token-ttl", String(options.accessTokenTtlSeconds));
  if (options.refreshTokenTtlSeconds !== undefined) args.push("--refresh-token-ttl", String(options.refreshTokenTtlSeconds));
  for (const origin of options.allowedOrigins ?? []) args.push("--allow-origin", origin);
  if (options.livekit) {
    args.push("--livekit-url", options.livekit.url, "--livekit-keys", options.livekit.keysFile);
    if (options.livekit.iceServersFile) args.push("--ice-servers", options.livekit.iceServersFile);
    if (options.livekit.reconcileSeconds !== undefined) args.push("--livekit-reconcile", String(options.livekit.reconcileSeconds));
  }

  const child = spawn(serviceBinary, args, { stdio: ["ignore", "pipe", "pipe"] });
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  let stderr = "";
  child.stderr!.setEncoding("utf8");
  child.stderr!.on("data", (chunk: string) => {
    stderr += chunk;
  });

  let origin: string;
  try {
    origin = await waitForListening(child, options.startTimeoutMs ?? 15_000, () => stderr);
  } catch (error) {
    await terminate(child, exited);
    if (ownsDataDir) await rm(dataDir, { recursive: true, force: true });
    throw error;
  }

  let stopped: Promise<void> | undefined;
  return {
    origin,
    dataDir,
    log: () => stderr,
    restrictAccount: (user, reason) =>
      runServiceAdmin(["restrict-account", "--data-dir", dataDir, "--user", user, ...(reason ? ["--reason", reason] : [])]).then(() => undefined),
    liftRestriction: (user) =>
      runServiceAdmin(["restrict-account", "--data-dir", dataDir, "--user", user, "--lift"]).then(() => undefined),
    stop: () => {
      stopped ??= (async () => {
        await terminate(child, exited);
        if (ownsDataDir) await rm(dataDir, { recursive: true, force: true });
      })();
      return stopped;
    },
  };
}

/** Runs the service binary with an admin subcommand and resolves with its standard output. */
export function runServiceAdmin(args: string[]): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = spawn(serviceBinary, args, { stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    let err = "";
    child.stdout!.setEncoding("utf8").on("data", (c: string) => (out += c));
    child.stderr!.setEncoding("utf8").on("data", (c: string) => (err += c));
    child.once("error", reject);
    child.once("exit", (code) => {
      if (code === 0) resolve(out);
      else reject(new Error(`quorvel-service ${args[0]} failed (exit ${code}): ${err.trim()}`));
    });
  });
}

function waitForListening(child: ChildProcess, timeoutMs: number, stderr: () => string): Promise<string> {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    const finish = (error: Error | null, origin?: string) => {
      clearTimeout(timer);
      child.off("exit", onExit);
      lines.off("line", onLine);
      // Keep draining stdout so the child never blocks on a full pipe.
      child.stdout!.resume();
      if (error) reject(error);
      else resolve(origin!);
    };
    const onLine = (line: string) => {
      const match = listeningLine.exec(line.trim());
      if (match) finish(null, match[1]);
    };
    const onExit = (code: number | null, signal: string | null) =>
      finish(new Error(`quorvel-service exited before listening (code ${code}, signal ${signal}): ${stderr().trim()}`));
    const timer = setTimeout(
      () => finish(new Error(`quorvel-service did not report its address within ${timeoutMs} ms: ${stderr().trim()}`)),
      timeoutMs,
    );
    lines.on("line", onLine);
    child.once("exit", onExit);
  });
}

async function terminate(child: ChildProcess, exited: Promise<void>): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  const forced = setTimeout(() => child.kill("SIGKILL"), 10_000);
  await exited;
  clearTimeout(forced);
}
