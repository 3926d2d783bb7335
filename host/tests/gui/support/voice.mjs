// What a window test of voice needs besides the window: a LiveKit server on loopback whose
// webhooks reach the service, a private sound server with a "mic" sink (whose monitor is the
// default capture source) and a "speaker" sink (the default output), a tone played into the
// microphone, and the loudness of what reaches the speaker. The whole window stage runs in a
// network namespace with only loopback.
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { freePort, repoRoot, waitFor } from "./host.mjs";
import { startService } from "./service.mjs";

export const livekitBinary = process.env.QUORVEL_LIVEKIT_BIN ?? path.join(repoRoot, ".tools/bin/livekit-server");

function child(command, args, env = {}) {
  const proc = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "pipe"] });
  let output = "";
  proc.stdout.on("data", (chunk) => (output += chunk));
  proc.stderr.on("data", (chunk) => (output += chunk));
  const exited = new Promise((resolve) => proc.once("exit", resolve));
  return {
    proc,
    log: () => output,
    running: () => proc.exitCode === null && proc.signalCode === null,
    async stop() {
      if (proc.exitCode !== null || proc.signalCode !== null) return;
      proc.kill("SIGTERM");
      const killer = setTimeout(() => proc.kill("SIGKILL"), 5000);
      await exited;
      clearTimeout(killer);
    },
  };
}

export async function startLiveKit({ webhookUrl }) {
  if (!existsSync(livekitBinary)) throw new Error(`the LiveKit server is not built (${livekitBinary}): run scripts/install-deps.sh`);
  const dir = mkdtempSync(path.join(tmpdir(), "quorvel-livekit-"));
  const [port, tcpPort, udpPort] = [await freePort(), await freePort(), await freePort()];
  const apiKey = `test${randomBytes(4).toString("hex")}`;
  const keysFile = path.join(dir, "livekit-keys");
  writeFileSync(keysFile, `${apiKey}: ${randomBytes(30).toString("base64url")}\n`, { mode: 0o600 });
  const configFile = path.join(dir, "livekit.yaml");
  writeFileSync(configFile, [
    `port: ${port}`,
    "bind_addresses: [127.0.0.1]",
    `rtc: {tcp_port: ${tcpPort}, udp_port: ${udpPort}, node_ip: 127.0.0.1, use_external_ip: false, enable_loopback_candidate: true}`,
    `key_file: ${keysFile}`,
    "room: {auto_create: true, empty_timeout: 60, enable_remote_unmute: true}",
    `webhook: {api_key: ${apiKey}, urls: ['${webhookUrl}']}`,
    "",
  ].join("\n"));
  const server = child(livekitBinary, ["--config", configFile]);
  const httpUrl = `http://127.0.0.1:${port}`;
  await waitFor("the LiveKit server", async () => {
    if (!server.running()) throw new Error(`the LiveKit server ended at start: ${server.log()}`);
    return fetch(httpUrl).then((r) => r.ok, () => false);
  });
  return {
    url: `ws://127.0.0.1:${port}`,
    keysFile,
    log: server.log,
    async stop() {
      await server.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export async function startSoundServer() {
  const dir = mkdtempSync(path.join(tmpdir(), "quorvel-pulse-"));
  const socket = path.join(dir, "native");
  const env = { XDG_RUNTIME_DIR: dir, HOME: dir, PULSE_SERVER: `unix:${socket}` };
  const server = child("pulseaudio", [
    "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=false", "--disable-shm=yes",
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    "--load=module-null-sink sink_name=speaker rate=48000",
    "--load=module-null-sink sink_name=mic rate=48000",
  ], env);
  const pactl = (...args) => new Promise((resolve, reject) => {
    const run = spawn("pactl", args, { env: { ...process.env, ...env }, stdio: "ignore" });
    run.once("exit", (code) => (code === 0 ? resolve() : reject(new Error(`pactl ${args.join(" ")} answered ${code}`))));
  });
  await waitFor("the sound server", async () => {
    if (!server.running()) throw new Error(`the sound server ended at start: ${server.log()}`);
    return pactl("info").then(() => true, () => false);
  });
  await pactl("set-default-sink", "speaker");
  await pactl("set-default-source", "mic.monitor");
  const players = [];
  return {
    env,
    // A steady tone into the microphone sink until the sound server stops.
    playIntoMicrophone(frequency = 440) {
      players.push(child("gst-launch-1.0", ["-q", "audiotestsrc", "wave=sine", `freq=${frequency}`, "volume=0.5", "is-live=true",
        "!", "audioconvert", "!", "audioresample", "!", "pulsesink", "device=mic"], env));
    },
    // Root mean square (0..1) of a quarter second of what plays into the speaker sink.
    speakerLevel() {
      return new Promise((resolve, reject) => {
        const rec = spawn("parec", ["-d", "speaker.monitor", "--raw", "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=20"], {
          env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "ignore"],
        });
        const wanted = 48000 / 4 * 2;
        const chunks = [];
        let have = 0;
        rec.stdout.on("data", (chunk) => {
          chunks.push(chunk);
          have += chunk.length;
          if (have >= wanted) rec.kill("SIGTERM");
        });
        rec.once("error", reject);
        rec.once("exit", () => {
          const data = Buffer.concat(chunks);
          // The first few milliseconds of a new recording are the server's buffered past: skip them.
          const samples = Math.floor(data.length / 2);
          let sum = 0;
          let n = 0;
          for (let i = Math.floor(samples / 4); i < samples; i++, n++) sum += (data.readInt16LE(i * 2) / 32768) ** 2;
          resolve(n ? Math.sqrt(sum / n) : 0);
        });
      });
    },
    async stop() {
      for (const player of players) await player.stop();
      await server.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Two seconds of a tone as a 48 kHz mono WAV, which Chromium's fake microphone loops. */
export function toneWave(frequency) {
  const rate = 48000;
  const samples = rate * 2;
  const wave = Buffer.alloc(44 + samples * 2);
  wave.write("RIFF", 0);
  wave.writeUInt32LE(36 + samples * 2, 4);
  wave.write("WAVEfmt ", 8);
  wave.writeUInt32LE(16, 16);
  wave.writeUInt16LE(1, 20);
  wave.writeUInt16LE(1, 22);
  wave.writeUInt32LE(rate, 24);
  wave.writeUInt32LE(rate * 2, 28);
  wave.writeUInt16LE(2, 32);
  wave.writeUInt16LE(16, 34);
  wave.write("data", 36);
  wave.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) wave.writeInt16LE(Math.round(16000 * Math.sin((2 * Math.PI * frequency * i) / rate)), 44 + i * 2);
  return wave;
}

/**
 * A page of the interface in a browser context, signed in with the form, that keeps every peer
 * connection it makes in `window.peerConnections` so a test can read what arrives through them.
 */
export async function signedInVoicePage(context, origin, account) {
  const page = await context.newPage();
  await page.addInitScript(() => {
    const seen = [];
    window.peerConnections = seen;
    const Original = window.RTCPeerConnection;
    window.RTCPeerConnection = class extends Original {
      constructor(...args) {
        super(...args);
        seen.push(this);
      }
    };
  });
  await page.goto(origin);
  await page.locator("input[name=identifier]").fill(account.username);
  await page.locator("input[name=password]").fill(account.password);
  await page.locator("button[type=submit]").click();
  return page;
}

// Everything a window test of a call shares with a person in Chromium: LiveKit whose webhooks
// reach the service, the service that serves the built interface, the private sound server,
// and a Chromium whose fake microphone plays a 660 Hz tone (the window's plays 440 Hz).
export async function startVoiceRoom() {
  const { chromium } = createRequire(path.join(repoRoot, "ui/package.json"))("playwright-core");
  const room = { livekit: null, service: null, sound: null, browser: null, toneDir: null };
  room.stop = async () => {
    await room.browser?.close();
    await room.sound?.stop();
    await room.service?.stop();
    await room.livekit?.stop();
    if (room.toneDir) rmSync(room.toneDir, { recursive: true, force: true });
  };
  try {
    const port = await freePort();
    room.livekit = await startLiveKit({ webhookUrl: `http://127.0.0.1:${port}/livekit/webhook` });
    room.service = await startService({
      port,
      args: ["--livekit-url", room.livekit.url, "--livekit-keys", room.livekit.keysFile, "--web-root", path.join(repoRoot, "ui/dist")],
    });
    room.sound = await startSoundServer();
    room.toneDir = mkdtempSync(path.join(tmpdir(), "quorvel-tone-"));
    const tone = path.join(room.toneDir, "tone.wav");
    writeFileSync(tone, toneWave(660));
    room.browser = await chromium.launch({
      executablePath: process.env.QUORVEL_CHROMIUM ?? "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
        "--autoplay-policy=no-user-gesture-required", "--allow-loopback-in-peer-connection", `--use-file-for-fake-audio-capture=${tone}`],
    });
    return room;
  } catch (error) {
    await room.stop();
    throw error;
  }
}

// The loudest audio arriving in a browser page's peer connections right now (0 is silence).
export function receivedInBrowser(page) {
  return page.evaluate(async () => {
    let loudest = 0;
    for (const pc of window.peerConnections) {
      if (pc.connectionState === "closed") continue;
      (await pc.getStats()).forEach((r) => {
        if (r.type === "inbound-rtp" && r.kind === "audio") loudest = Math.max(loudest, r.audioLevel ?? 0);
      });
    }
    return loudest;
  });
}
