// Voice: how long a join takes until the room's voice is heard, and what the desktop window's
// own media plane costs next to a Chromium page, in one room of a real LiveKit server behind
// the real local service. Prints `name: value unit` lines.
//
// The talkers are small Go LiveKit participants (the service tests' peer) that send a tone,
// encoded once beforehand, as Opus packets: no capture, no encoder and no subscriptions, so
// they add little load to the two cores being measured on. The window and the Chromium page
// both keep their microphone open on silence (the window's private "mic" sink plays nothing,
// Chromium's fake microphone loops a silent file), so the only voices in the room are the
// talkers'.
//
// The window sometimes plays a talker only briefly, or not at all, while its media plane still
// decodes it (the talker's speaking mark stays lit): joins that play nothing are retried and
// counted (window_silent_joins), and each load prints whether the speaker still played the
// room at the end of its measuring windows (speaker_playing).
//
// Run as:
//   scripts/with-loopback-only.sh scripts/with-desktop-session.sh node bench/voice/run.mjs
// RUNS (default 3): joins per client, and measuring windows per load; BENCH_SECONDS (default
// 10): the length of one CPU measuring window.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { HostSession, freePort, repoRoot, waitFor } from "../../host/tests/gui/support/host.mjs";
import { startService } from "../../host/tests/gui/support/service.mjs";
import { signedInVoicePage, startLiveKit, startSoundServer, toneWave } from "../../host/tests/gui/support/voice.mjs";

const runs = Number(process.env.RUNS ?? 3);
const seconds = Number(process.env.BENCH_SECONDS ?? 10);
const talkerCounts = [1, 5];
const channelName = "Lounge";
const serverName = "Bench";
// Above this a level (RMS at the speaker, WebRTC's audioLevel in Chromium; both 0..1) is voice.
const heardLevel = 0.02;
// A join after which the window has played nothing for this long counts as a silent join.
const silentJoinMs = 20000;
const leaveLabel = "Ses kanalından ayrıl";
const connectedWindowSelector = '.user-dock button[aria-label="Mikrofonu kapat"]';
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());

if (process.env.QUORVEL_LOOPBACK_ONLY !== "1") {
  console.error("run this inside scripts/with-loopback-only.sh (and scripts/with-desktop-session.sh within it)");
  process.exit(2);
}

const { chromium } = createRequire(path.join(repoRoot, "ui/package.json"))("playwright-core");
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const work = mkdtempSync(path.join(tmpdir(), "quorvel-bench-voice-"));
const cleanups = [];
const diagnostics = []; // what to print when the run fails

// ---- processes: CPU ticks and PSS from /proc -------------------------------------------------

function processTable() {
  const table = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      // Chromium's helpers rewrite their command line as one space-separated string.
      const cmdline = readFileSync(`/proc/${name}/cmdline`, "utf8").split(/[\0 ]/).filter(Boolean);
      const comm = readFileSync(`/proc/${name}/comm`, "utf8").trim();
      table.set(Number(name), { ppid: Number(fields[1]), comm, cmdline });
    } catch {
      // The process ended while we looked.
    }
  }
  return table;
}

function descendants(pid, table) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) {
    for (const [child, info] of table) if (info.ppid === all[i]) all.push(child);
  }
  return all;
}

function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]); // utime + stime
  } catch {
    return 0;
  }
}

function pssKiB(pid) {
  try {
    const match = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m);
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// The window: the host process (where the media plane runs) and its WebKit web process.
function windowGroups(hostPid) {
  const table = processTable();
  const web = descendants(hostPid, table).filter((pid) => table.get(pid)?.comm.startsWith("WebKitWebProces"));
  return { host: [hostPid], web };
}

// Chromium: the renderer (the page and its WebRTC stack), the GPU process, and the utility
// processes that carry audio output and the network (WebRTC's sockets live there).
function chromiumGroups() {
  const table = processTable();
  // The browser process: this program's first "chromium" descendant without a --type.
  const browserPid = descendants(process.pid, table).find((pid) => {
    const info = table.get(pid);
    return info?.comm === "chromium" && !info.cmdline.some((a) => a.startsWith("--type="));
  });
  if (browserPid === undefined) throw new Error("Chromium's browser process is not among this program's children");
  const media = descendants(browserPid, table).filter((pid) => {
    const args = table.get(pid)?.cmdline ?? [];
    const type = args.find((a) => a.startsWith("--type="))?.slice(7);
    const sub = args.find((a) => a.startsWith("--utility-sub-type="))?.slice(19) ?? "";
    return type === "renderer" || type === "gpu-process" || (type === "utility" && /audio|network/i.test(sub));
  });
  return { media };
}

// CPU (% of one core) and PSS (MiB) of each group of processes over one measuring window.
async function measure(groupsByName) {
  const before = {};
  for (const [name, pids] of Object.entries(groupsByName)) before[name] = pids.reduce((sum, pid) => sum + cpuTicks(pid), 0);
  const started = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000)); // the measuring window itself
  const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
  const result = {};
  for (const [name, pids] of Object.entries(groupsByName)) {
    const ticks = pids.reduce((sum, pid) => sum + cpuTicks(pid), 0) - before[name];
    result[name] = {
      cpu: (ticks / ticksPerSecond / elapsed) * 100,
      pss: pids.reduce((sum, pid) => sum + pssKiB(pid), 0) / 1024,
    };
  }
  return result;
}

// ---- sound: a continuous meter on the window's speaker sink ----------------------------------

// Records the window's speaker sink in 10 ms blocks, remembering the latest level, when it was
// first loud after `arm()`, and since when it has been quiet.
function speakerMeter(env) {
  const rec = spawn("parec", ["-d", "speaker.monitor", "--raw", "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=10"], {
    env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "ignore"],
  });
  const block = 480 * 2;
  let pending = Buffer.alloc(0);
  const state = { level: 0, armed: false, heardAt: null, quietSince: Date.now(), blocks: 0 };
  rec.stdout.on("data", (chunk) => {
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    const now = Date.now();
    while (pending.length >= block) {
      let sum = 0;
      for (let i = 0; i < block; i += 2) sum += (pending.readInt16LE(i) / 32768) ** 2;
      state.level = Math.sqrt(sum / (block / 2));
      state.blocks += 1;
      if (state.level > heardLevel) {
        state.quietSince = null;
        if (state.armed && state.heardAt === null) state.heardAt = now;
      } else if (state.quietSince === null) {
        state.quietSince = now;
      }
      pending = pending.subarray(block);
    }
  });
  return {
    state,
    arm() {
      state.heardAt = null;
      state.armed = true;
    },
    quietFor(ms) {
      return state.quietSince !== null && Date.now() - state.quietSince >= ms;
    },
    async stop() {
      if (rec.exitCode !== null || rec.signalCode !== null) return;
      const exited = new Promise((resolve) => rec.once("exit", resolve));
      rec.kill("SIGTERM");
      await exited;
    },
  };
}

// ---- the room: service, users, talkers ----------------------------------------------------------

async function main() {
  const port = await freePort();
  const livekit = await startLiveKit({ webhookUrl: `http://127.0.0.1:${port}/livekit/webhook` });
  cleanups.push(() => livekit.stop());
  diagnostics.push(() => `--- LiveKit log (tail)\n${livekit.log().slice(-4000)}`);
  const service = await startService({
    port,
    args: ["--livekit-url", livekit.url, "--livekit-keys", livekit.keysFile, "--web-root", path.join(repoRoot, "ui/dist")],
  });
  cleanups.push(() => service.stop());

  const api = (...args) => service.api(...args);

  async function account(name) {
    const details = { username: name, displayName: name.replace(/_/g, " "), email: `${name}@example.test`, password: `correct horse ${name}` };
    await service.register(details);
    const session = await api("POST", "/auth/login", { identifier: details.username, password: details.password });
    return { ...details, token: session.accessToken, id: session.user.id };
  }

  const owner = await account("bench_owner");
  const windowUser = await account("window_listener");
  const chromiumUser = await account("browser_listener");
  const talkerUsers = [];
  for (let i = 1; i <= Math.max(...talkerCounts); i++) talkerUsers.push(await account(`talker_${i}`));
  const server = await api("POST", "/servers", { name: serverName }, owner.token);
  const channel = await api("POST", `/servers/${server.id}/channels`, { name: channelName, type: "voice" }, owner.token);
  const invite = await api("POST", `/servers/${server.id}/invites`, {}, owner.token);
  for (const user of [windowUser, chromiumUser, ...talkerUsers]) {
    await api("POST", `/invites/${encodeURIComponent(invite.code)}/join`, undefined, user.token);
  }

  async function inRoom(userId) {
    const state = await api("GET", `/servers/${server.id}/voice-state`, undefined, owner.token);
    return state.some((c) => c.channelId === channel.id && c.participants.some((p) => p.userId === userId));
  }

  // The talkers are the service tests' LiveKit peer (built with the service), each looping one
  // Ogg/Opus tone at its own pitch.
  const talkerBinary = path.join(repoRoot, process.env.BUILD_DIR ?? "build", "service/livekit-peer");
  if (!existsSync(talkerBinary)) throw new Error(`${talkerBinary} is missing: build the service's tests (cmake --build build)`);

  async function startTalker(user, index) {
    const tone = path.join(work, `tone-${index}.ogg`);
    execFileSync("gst-launch-1.0", ["-q", "audiotestsrc", "wave=sine", `freq=${300 + 110 * index}`, "volume=0.4", "num-buffers=100", "samplesperbuffer=960",
      "!", "audio/x-raw,rate=48000,channels=1", "!", "opusenc", "frame-size=20", "bitrate=32000", "!", "oggmux", "!", "filesink", `location=${tone}`]);
    const joined = await api("POST", `/channels/${channel.id}/voice/join`, undefined, user.token);
    const proc = spawn(talkerBinary, ["-url", joined.url, "-token", joined.token, "-opus", tone], { stdio: ["pipe", "pipe", "pipe"] });
    let output = "";
    proc.stdout.on("data", (chunk) => (output += chunk));
    proc.stderr.on("data", (chunk) => (output += chunk));
    const exited = new Promise((resolve) => proc.once("exit", resolve));
    const talker = {
      async stop() {
        if (proc.exitCode === null && proc.signalCode === null) {
          proc.stdin.end();
          const killer = setTimeout(() => proc.kill("SIGKILL"), 5000);
          await exited;
          clearTimeout(killer);
        }
        await api("POST", `/channels/${channel.id}/voice/leave`, undefined, user.token).catch(() => {});
      },
    };
    cleanups.push(() => talker.stop());
    await waitFor(`talker ${index} publishing`, () => {
      if (proc.exitCode !== null) throw new Error(`talker ${index} ended: ${output}`);
      return /published /.test(output);
    }, { timeoutMs: 30000 });
    return talker;
  }

  // ---- the two clients ------------------------------------------------------------------------------

  const windowSound = await startSoundServer();
  cleanups.push(() => windowSound.stop());
  // Chromium plays into a sink of its own on the same sound server, so its output never reaches
  // the window's meter.
  execFileSync("pactl", ["load-module", "module-null-sink", "sink_name=browser", "rate=48000"], { env: { ...process.env, ...windowSound.env }, stdio: "ignore" });
  const silence = path.join(work, "silence.wav");
  writeFileSync(silence, toneWave(0));

  const browser = await chromium.launch({
    executablePath: process.env.QUORVEL_CHROMIUM ?? "/usr/bin/chromium",
    headless: false, // a real browser window on the session's display, like the desktop window
    env: { ...process.env, PULSE_SERVER: windowSound.env.PULSE_SERVER, PULSE_SINK: "browser" },
    args: ["--no-sandbox", "--disable-gpu", "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
      "--autoplay-policy=no-user-gesture-required", "--allow-loopback-in-peer-connection", `--use-file-for-fake-audio-capture=${silence}`],
  });
  cleanups.push(() => browser.close());
  const context = await browser.newContext({ locale: "en-US" });
  const page = await signedInVoicePage(context, service.origin, chromiumUser);
  await page.locator(`.server-dock .dock-button[title="${serverName}"]`).click();
  await page.getByRole("treeitem", { name: new RegExp(channelName) }).waitFor();

  // libnice offers no loopback candidate of its own, and loopback is all this namespace has.
  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin, QUORVEL_MEDIA_LOOPBACK_CANDIDATE: "1", ...windowSound.env } });
  cleanups.push(() => session.stop());
  diagnostics.push(() => `--- window log (tail)\n${session.hostLog().slice(-6000)}`);
  await session.signIn(windowUser);
  await waitFor("the server in the window's dock", () => session.execute(
    `return !!document.querySelector('.server-dock .dock-button[title="${serverName}"]') && !document.querySelector('.workspace-loading');`), { timeoutMs: 30000 });
  await session.click(`.server-dock .dock-button[title="${serverName}"]`);
  await waitFor("the voice channel in the window", () => session.execute(
    `return [...document.querySelectorAll('[role=treeitem]')].some((r) => r.textContent.includes(${JSON.stringify(channelName)}));`));
  const meter = speakerMeter(windowSound.env);
  cleanups.push(() => meter.stop());
  diagnostics.push(() => `--- sound server\n${["sinks", "sink-inputs"].map((what) => {
    try {
      return execFileSync("pactl", ["list", "short", what], { env: { ...process.env, ...windowSound.env }, encoding: "utf8" });
    } catch (error) {
      return String(error);
    }
  }).join("")}`);
  diagnostics.push(async () => `--- speaking cards in the window: ${await speakingInWindow().catch(String)}`);
  diagnostics.push(() => `--- speaker meter: ${meter.state.blocks} blocks, last level ${meter.state.level.toFixed(4)}`);

  // How many remote voices Chromium receives above silence right now.
  function voicesInChromium() {
    return page.evaluate(async (threshold) => {
      let loud = 0;
      for (const pc of window.peerConnections) {
        if (pc.connectionState === "closed") continue;
        (await pc.getStats()).forEach((r) => {
          if (r.type === "inbound-rtp" && r.kind === "audio" && (r.audioLevel ?? 0) > threshold) loud += 1;
        });
      }
      return loud;
    }, heardLevel);
  }

  const speakingInWindow = () => session.execute("return document.querySelectorAll('.voice-card.is-speaking').length;");

  // Clicks the channel row in the page and polls its WebRTC statistics every 10 ms from inside
  // the page; returns the milliseconds from the click to the first received voice.
  async function chromiumJoinToAudio() {
    const clickedAt = await page.evaluate(({ name, threshold }) => {
      window.peerConnections.splice(0, window.peerConnections.length,
        ...window.peerConnections.filter((pc) => pc.connectionState !== "closed"));
      window.heardAt = null;
      const poll = async () => {
        let loudest = 0;
        for (const pc of window.peerConnections) {
          if (pc.connectionState === "closed") continue;
          (await pc.getStats()).forEach((r) => {
            if (r.type === "inbound-rtp" && r.kind === "audio") loudest = Math.max(loudest, r.audioLevel ?? 0);
          });
        }
        if (loudest > threshold) window.heardAt = Date.now();
        else setTimeout(poll, 10);
      };
      const row = [...document.querySelectorAll("[role=treeitem]")].find((r) => r.textContent.includes(name));
      const at = Date.now();
      row.click();
      void poll();
      return at;
    }, { name: channelName, threshold: heardLevel });
    const heardAt = await waitFor("the talker heard in Chromium", () => page.evaluate(() => window.heardAt), { timeoutMs: 30000, intervalMs: 20 });
    return heardAt - clickedAt;
  }

  async function chromiumLeave() {
    await page.locator(`.user-dock button[aria-label="${leaveLabel}"]`).click();
    await waitFor("Chromium out of the room", async () => !(await inRoom(chromiumUser.id)) && (await voicesInChromium()) === 0, { timeoutMs: 30000 });
  }

  // Clicks the channel row in the window; the speaker meter notes when the talker is first heard.
  async function windowJoinToAudio() {
    await waitFor("the window's speaker quiet", () => meter.quietFor(300), { timeoutMs: 30000, intervalMs: 20 });
    meter.arm();
    const clickedAt = await session.execute(
      `const row = [...document.querySelectorAll('[role=treeitem]')].find((r) => r.textContent.includes(${JSON.stringify(channelName)}));
       const at = Date.now(); row.click(); return at;`);
    await waitFor("the window in the room", () => session.execute(`return !!document.querySelector('${connectedWindowSelector}');`), { timeoutMs: 30000 });
    // A join that never plays the talker is counted, not timed.
    const heardAt = await waitFor("the talker heard in the window", () => meter.state.heardAt, { timeoutMs: silentJoinMs, intervalMs: 20 }).catch(() => null);
    return heardAt === null ? null : heardAt - clickedAt;
  }

  async function windowLeave() {
    await session.click(`.user-dock button[aria-label="${leaveLabel}"]`);
    await waitFor("the window out of the room", async () => !(await inRoom(windowUser.id)) && meter.quietFor(300), { timeoutMs: 30000 });
  }

  function print(name, value, unit, digits = 1) {
    console.log(`${name}: ${value.toFixed(digits)} ${unit}`);
  }

  // 1. Join to first received audio, against the same talker, alternating the two clients.
  const talkers = [await startTalker(talkerUsers[0], 1)];
  const chromiumMs = [];
  const windowMs = [];
  let silentJoins = 0;
  for (let i = 0; i < runs; i++) {
    chromiumMs.push(await chromiumJoinToAudio());
    await chromiumLeave();
    for (let attempt = 0; attempt < 3; attempt++) {
      const ms = await windowJoinToAudio();
      await windowLeave();
      if (ms !== null) {
        windowMs.push(ms);
        break;
      }
      silentJoins += 1;
    }
  }
  const chromiumJoin = median(chromiumMs);
  print("voice_join_to_audio.chromium_ms", chromiumJoin, "ms", 0);
  if (windowMs.length) {
    const windowJoin = median(windowMs);
    print("voice_join_to_audio.window_ms", windowJoin, "ms", 0);
    print("voice_join_to_audio.window_ratio", windowJoin / chromiumJoin, "x", 2);
  }
  // Joins after which the window played none of the talker's voice within the limit above.
  console.log(`voice_join_to_audio.window_silent_joins: ${silentJoins} of ${silentJoins + windowMs.length}`);

  // 2. Cost of each client: before joining, then in the room with 1 and with 5 talkers, both
  // clients measured over the same windows.
  const groups = () => {
    const w = windowGroups(session.hostPid);
    return { host: w.host, web: w.web, chromium: chromiumGroups().media };
  };
  const report = (label, samples) => {
    const figure = (name, key) => median(samples.map((s) => s[name][key]));
    const host = { cpu: figure("host", "cpu"), pss: figure("host", "pss") };
    const web = { cpu: figure("web", "cpu"), pss: figure("web", "pss") };
    const browserSide = { cpu: figure("chromium", "cpu"), pss: figure("chromium", "pss") };
    print(`voice_host.${label}.cpu_pct`, host.cpu, "%");
    print(`voice_host.${label}.pss_mib`, host.pss, "MiB");
    print(`voice_host.${label}.web_cpu_pct`, web.cpu, "%");
    print(`voice_host.${label}.web_pss_mib`, web.pss, "MiB");
    print(`voice_chromium.${label}.cpu_pct`, browserSide.cpu, "%");
    print(`voice_chromium.${label}.pss_mib`, browserSide.pss, "MiB");
    // The window as a whole (host and web process) against Chromium's media-carrying processes.
    print(`voice_host.${label}.cpu_ratio`, (host.cpu + web.cpu) / browserSide.cpu, "x", 2);
    print(`voice_host.${label}.pss_ratio`, (host.pss + web.pss) / browserSide.pss, "x", 2);
  };

  const idle = [];
  for (let i = 0; i < runs; i++) idle.push(await measure(groups()));
  report("idle", idle);

  await page.getByRole("treeitem", { name: new RegExp(channelName) }).click();
  await waitFor("Chromium in the room", () => inRoom(chromiumUser.id), { timeoutMs: 30000 });
  let windowInRoom = false;
  for (const count of talkerCounts) {
    while (talkers.length < count) talkers.push(await startTalker(talkerUsers[talkers.length], talkers.length + 1));
    await waitFor(`${count} talkers heard in Chromium`, async () => (await voicesInChromium()) >= count, { timeoutMs: 60000 });
    // The window joins a room whose voices are all there already (voices that arrive while it
    // is in the room can leave its speaker silent), and joins again until it plays them.
    for (let attempt = 0; ; attempt++) {
      if (windowInRoom) await windowLeave();
      windowInRoom = true;
      if ((await windowJoinToAudio()) !== null) break;
      if (attempt === 2) throw new Error("the window stayed silent on three joins in a row");
    }
    // Heard by the window's media plane: each talker's speaking mark is lit from its decoded
    // level. Whether the speaker still plays them is printed apart (speaker_playing).
    await waitFor(`${count} talkers heard in the window`, async () => (await speakingInWindow()) >= count, { timeoutMs: 60000 });
    const samples = [];
    let playing = true;
    for (let i = 0; i < runs; i++) {
      samples.push(await measure(groups()));
      playing &&= meter.state.level > heardLevel;
    }
    report(`talkers_${count}`, samples);
    // Whether the window's speaker still played the room at the end of every measuring window.
    console.log(`voice_host.talkers_${count}.speaker_playing: ${playing ? "yes" : "no"}`);
  }
}

let failed = false;
try {
  await main();
} catch (error) {
  failed = true;
  console.error(error);
  for (const log of diagnostics) {
    try {
      console.error(await log());
    } catch {
      // Not reached yet when the run failed.
    }
  }
} finally {
  for (const cleanup of cleanups.reverse()) await cleanup().catch((error) => console.error(`cleanup: ${error.message}`));
  rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
