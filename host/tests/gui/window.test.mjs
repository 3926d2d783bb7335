import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import {
  HostSession, closeWindow, hostWindows, repoRoot, waitFor,
} from "./support/host.mjs";

const interfaceReady = "return document.documentElement.dataset.ready === 'true' && !!document.querySelector('#root > *');";

test("the main window appears with the interface rendered", async () => {
  const session = await HostSession.start();
  try {
    await waitFor("the interface", () => session.execute(interfaceReady));
    const visible = await waitFor("a mapped window", async () => (await hostWindows({ visibleOnly: true })).length === 1);
    assert.ok(visible);
    const page = await session.execute("return { origin: location.origin, title: document.title, width: innerWidth, height: innerHeight };");
    assert.equal(page.origin, "quorvel-app://localhost");
    assert.equal(page.title, "Quorvel");
    assert.deepEqual([page.width, page.height], [1280, 800]);
    const shots = path.join(repoRoot, process.env.BUILD_DIR ?? "build", "screenshots");
    mkdirSync(shots, { recursive: true });
    writeFileSync(path.join(shots, "main-window.png"), await session.pageScreenshot());
  } finally {
    await session.stop();
  }
});

test("an unknown interface route loads the application page", async () => {
  const session = await HostSession.start();
  try {
    await waitFor("the interface", () => session.execute(interfaceReady));
    const status = await session.execute(
      "return fetch('/servers/1/channels/2').then(async r => ({ status: r.status, type: r.headers.get('content-type'), html: (await r.text()).includes('id=\"root\"') }));",
    );
    assert.deepEqual(status, { status: 200, type: "text/html", html: true });
    const csp = await session.execute("return fetch('/').then(r => r.headers.get('content-security-policy'));");
    assert.match(csp, /^default-src 'self' asset: data: blob:;/);
  } finally {
    await session.stop();
  }
});

test("with --hidden no window is mapped but the page runs", async () => {
  const session = await HostSession.start({ args: ["--hidden"] });
  try {
    await waitFor("the hidden interface", () => session.execute(interfaceReady));
    assert.equal((await hostWindows()).length >= 1, true, "the window exists");
    assert.deepEqual(await hostWindows({ visibleOnly: true }), []);
  } finally {
    await session.stop();
  }
});

test("a close request hides the window; the process and the page's state stay", async () => {
  const session = await HostSession.start();
  try {
    await waitFor("the interface", () => session.execute(interfaceReady));
    const [id] = await waitFor("a mapped window", async () => {
      const ids = await hostWindows({ visibleOnly: true });
      return ids.length ? ids : null;
    });
    await session.execute("window.__keptState = 'still here'; return null;");
    const pid = session.hostPid;
    await closeWindow(id);
    await waitFor("the window to hide", async () => (await hostWindows({ visibleOnly: true })).length === 0);
    process.kill(pid, 0); // throws when the process is gone
    assert.equal(await session.execute("return window.__keptState;"), "still here");
  } finally {
    await session.stop();
  }
});

test("SIGTERM ends the host with status 0, also while hidden", async () => {
  for (const args of [[], ["--hidden"]]) {
    const session = await HostSession.start({ args });
    try {
      await waitFor("the interface", () => session.execute(interfaceReady));
      process.kill(session.hostPid, "SIGTERM");
      assert.deepEqual(await session.hostExit, { code: 0, signal: null }, session.hostLog());
    } finally {
      await session.stop();
    }
  }
});
