// Drives the real host window through WebKit's WebDriver. The driver starts the `quorvel`
// executable with `--automation` (honoured by development builds only) and hands the test the
// main window's web view.
import { spawn, execFile } from "node:child_process";
import { connect, createServer } from "node:net";
import { promisify } from "node:util";
import path from "node:path";
import { fileURLToPath } from "node:url";

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../../../..");
export const hostBinary = path.join(repoRoot, process.env.BUILD_DIR ?? "build", "quorvel");

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => { socket.destroy(); resolve(true); });
    socket.once("error", () => resolve(false));
  });
}

export async function waitFor(what, check, { timeoutMs = 20000, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last}` : ""}`);
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

async function request(base, method, route, body) {
  const response = await fetch(base + route, {
    method,
    headers: body ? { "content-type": "application/json" } : undefined,
    body: body ? JSON.stringify(body) : undefined,
  });
  const payload = await response.json().catch(() => ({}));
  if (!response.ok) {
    throw new Error(`${method} ${route}: ${response.status} ${JSON.stringify(payload.value ?? payload)}`);
  }
  return payload.value;
}

// X windows of the host, by title; `visibleOnly` keeps the mapped ones.
export async function hostWindows({ visibleOnly = false } = {}) {
  const args = ["search", ...(visibleOnly ? ["--onlyvisible"] : []), "--name", "^Quorvel$"];
  try {
    const { stdout } = await run("xdotool", args);
    return stdout.split(/\s+/).filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

export async function closeWindow(id) {
  await run("/usr/bin/python3", [path.join(here, "close_window.py"), id]);
}

export async function screenshot(file) {
  await run("/usr/bin/python3", [path.join(repoRoot, "scripts/screenshot.py"), file]);
}

// Test files share one desktop session and so one keyring: a file that needs a signed-out
// interface first removes the tokens an earlier file's sign-in left there.
export async function forgetStoredSession() {
  try {
    await run("secret-tool", ["clear", "service", "com.pelk.quorvel.beta"]);
  } catch (error) {
    // secret-tool answers 1 without a word when nothing was stored: already signed out.
    if (error.code !== 1 || error.stderr) throw error;
  }
}

export class HostSession {
  // Starts the host with its automation endpoint on a free loopback port, then attaches the
  // web driver to it.
  static async start({ args = [], env = {} } = {}) {
    const inspectorPort = await freePort();
    const host = spawn(hostBinary, [...args, "--automation"], {
      env: { ...process.env, ...env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let hostLog = "";
    host.stdout.on("data", (chunk) => (hostLog += chunk));
    host.stderr.on("data", (chunk) => (hostLog += chunk));
    const hostExit = new Promise((resolve) => host.once("exit", (code, signal) => resolve({ code, signal })));
    await waitFor("the host's automation endpoint", () => canConnect(inspectorPort));

    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, `--target=127.0.0.1:${inspectorPort}`], {
      stdio: ["ignore", "ignore", "ignore"],
    });
    const base = `http://127.0.0.1:${port}`;
    await waitFor("the web driver", () => request(base, "GET", "/status").then((v) => v?.ready));
    const created = await request(base, "POST", "/session", { capabilities: { alwaysMatch: {} } });
    return new HostSession(base, created.sessionId, driver, host, hostExit, () => hostLog);
  }

  constructor(base, id, driver, host, hostExit, hostLog) {
    this.base = base;
    this.id = id;
    this.driver = driver;
    this.host = host;
    this.hostExit = hostExit;
    this.hostLog = hostLog;
  }

  get hostPid() {
    return this.host.pid;
  }

  async find(css) {
    const found = await request(this.base, "POST", `/session/${this.id}/element`, { using: "css selector", value: css });
    return Object.values(found)[0];
  }

  async type(css, text) {
    const element = await this.find(css);
    await request(this.base, "POST", `/session/${this.id}/element/${element}/value`, { text });
  }

  async click(css) {
    const element = await this.find(css);
    await request(this.base, "POST", `/session/${this.id}/element/${element}/click`, {});
  }

  // The page as WebKit renders it, as PNG bytes.
  async pageScreenshot() {
    return Buffer.from(await request(this.base, "GET", `/session/${this.id}/screenshot`), "base64");
  }

  // Fills the sign-in form and submits it; resolves once the page has taken the form.
  async signIn(account) {
    await waitFor("the sign-in form", () => this.execute("return !!document.querySelector('input[name=identifier]');"), { timeoutMs: 30000 });
    await this.type("input[name=identifier]", account.username);
    await this.type("input[name=password]", account.password);
    await this.click("button[type=submit]");
  }

  execute(script, args = []) {
    return request(this.base, "POST", `/session/${this.id}/execute/sync`, { script, args });
  }

  async stop() {
    try {
      await request(this.base, "DELETE", `/session/${this.id}`);
    } catch {
      // The host may already be gone (a test ended it); the driver is stopped below either way.
    }
    for (const child of [this.driver, this.host]) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      const exited = new Promise((r) => child.once("exit", r));
      child.kill("SIGTERM");
      await exited;
    }
  }
}
