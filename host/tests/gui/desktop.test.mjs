import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { HostSession, forgetStoredSession, hostBinary, waitFor } from "./support/host.mjs";
import { clickItem, findItem, readMenu } from "./support/dbus_menu.mjs";

const run = promisify(execFile);
const here = path.dirname(new URL(import.meta.url).pathname);

// Page-side helpers, run through the web driver inside the real page.
const invoke = (session, command, args = {}) =>
  session.execute(
    "return window.__QUORVEL_BRIDGE__.invoke(arguments[0], arguments[1]).then(v => ({ ok: true, v }), e => ({ ok: false, e }));",
    [command, args],
  );
const recordEvents = (session, event) =>
  session.execute(
    "window.__seen = window.__seen || []; return window.__QUORVEL_BRIDGE__.listen(arguments[0], m => window.__seen.push(m)).then(() => true);",
    [event],
  );
const seenEvents = (session) => session.execute("return window.__seen || [];");

function menuState(menu) {
  const entry = (label) => findItem(menu, label);
  return {
    show: entry("Quorvel'i Göster")?.enabled,
    status: entry("Durum değiştir")?.enabled,
    logout: entry("Çıkış yap")?.enabled,
    quit: entry("Uygulamayı kapat")?.enabled,
    checked: ["Çevrim içi", "Dışarıda", "Meşgul", "Çevrim dışı"].filter((label) => entry(label)?.checked),
  };
}

describe("desktop services of the host", () => {
  let session;
  let daemon;
  let notifications;
  let scratch;

  before(async () => {
    scratch = mkdtempSync(path.join(tmpdir(), "quorvel-desktop-"));
    notifications = path.join(scratch, "notifications.jsonl");
    daemon = spawn("/usr/bin/python3", [path.join(here, "support/fake_notification_daemon.py"), notifications], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    await new Promise((resolve, reject) => {
      daemon.stdout.once("data", resolve);
      daemon.once("exit", () => reject(new Error("the fake notification daemon did not start")));
    });
    await forgetStoredSession();
    session = await HostSession.start();
    await waitFor("the page's bridge", () => session.execute("return !!window.__QUORVEL_BRIDGE__ && window.__QUORVEL_HOST__ === true;"));
  });

  after(async () => {
    await session?.stop();
    if (daemon && daemon.exitCode === null) {
      const gone = new Promise((r) => daemon.once("exit", r));
      daemon.kill("SIGTERM");
      await gone;
    }
    rmSync(scratch, { recursive: true, force: true });
  });

  test("the bridge refuses commands the window has no right to, and unknown ones", async () => {
    const refused = await invoke(session, "plugin:window|set_title", { value: "x" });
    assert.equal(refused.ok, false);
    assert.match(refused.e, /not allowed/);
    assert.equal((await invoke(session, "no_such_command")).ok, false);
    const badArgs = await invoke(session, "sync_tray_menu_state", { isAuthenticated: "yes", presencePreference: "online" });
    assert.equal(badArgs.ok, false);
    assert.match(badArgs.e, /isAuthenticated/);
    assert.deepEqual(await invoke(session, "plugin:window|is_visible"), { ok: true, v: true });
  });

  test("the host's own commands answer through the bridge with their fixed texts", async () => {
    assert.deepEqual(await invoke(session, "open_external_url", { url: "javascript:alert(1)" }),
      { ok: false, e: "Yalnızca http veya https bağlantıları açılabilir." });
    assert.deepEqual(await invoke(session, "open_external_url", { url: "not a link" }), { ok: false, e: "Geçersiz bağlantı." });
    const noName = await invoke(session, "download_attachment_to_path", { url: "https://example.test/a.png" });
    assert.equal(noName.ok, false);
    assert.match(noName.e, /fileName/);
    assert.deepEqual(await invoke(session, "download_attachment_to_path", { url: "ftp://x/a", fileName: "a" }),
      { ok: false, e: "Yalnızca http veya https dosyaları indirilebilir." });
    // A file's bytes arrive as binary; a refused link still answers with its own text.
    assert.deepEqual(
      await session.execute(
        "return window.__QUORVEL_BRIDGE__.invoke('upload_presigned_post', { url: 'file:///etc/passwd', fields: {}, fileName: 'a.bin', fileBytes: new Uint8Array(4) }).then(v => ({ ok: true, v }), e => ({ ok: false, e }));",
      ),
      { ok: false, e: "Yalnızca http veya https yükleme bağlantıları desteklenir." },
    );
  });

  test("the tray menu mirrors sign-in state and presence", async () => {
    // The interface mirrors its signed-out state as soon as it starts.
    await waitFor("the interface's first sync", async () => menuState(await readMenu()).status === false);
    assert.deepEqual(menuState(await readMenu()), {
      show: true, status: false, logout: false, quit: true, checked: ["Çevrim içi"],
    });
    assert.deepEqual(await invoke(session, "sync_tray_menu_state", { isAuthenticated: true, presencePreference: "dnd" }), { ok: true, v: null });
    await waitFor("the signed-in menu", async () => menuState(await readMenu()).logout === true);
    assert.deepEqual(menuState(await readMenu()), {
      show: true, status: true, logout: true, quit: true, checked: ["Meşgul"],
    });
    await invoke(session, "sync_tray_menu_state", { isAuthenticated: false, presencePreference: "busy" });
    await waitFor("the signed-out menu", async () => menuState(await readMenu()).logout === false);
    assert.deepEqual(menuState(await readMenu()), {
      show: true, status: false, logout: false, quit: true, checked: ["Çevrim içi"],
    });
  });

  test("tray choices reach the page as tray actions", async () => {
    await invoke(session, "sync_tray_menu_state", { isAuthenticated: true, presencePreference: "online" });
    await recordEvents(session, "quorvel://tray-action");
    await clickItem("Dışarıda");
    await waitFor("the presence action", async () => (await seenEvents(session)).length === 1);
    assert.deepEqual((await seenEvents(session))[0].payload, { kind: "setPresence", presence: "idle" });
    assert.deepEqual(menuState(await readMenu()).checked, ["Dışarıda"]);

    await clickItem("Çıkış yap");
    await waitFor("the sign-out action", async () => (await seenEvents(session)).length === 2);
    assert.deepEqual((await seenEvents(session))[1].payload, { kind: "logout", presence: null });
    process.kill(session.hostPid, 0); // still running: signing out does not quit
  });

  test("a page notification reaches the desktop's notification service", async () => {
    assert.equal(await session.execute("return typeof Notification.requestPermission;"), "function");
    assert.equal(await session.execute("return Notification.requestPermission();"), "granted");
    await session.execute("new Notification('Yeni mesaj', { body: 'ayse: merhaba' }); return null;");
    await waitFor("the notification", () => existsSync(notifications) && readFileSync(notifications, "utf8").includes("Yeni mesaj"));
    const [shown] = readFileSync(notifications, "utf8").trim().split("\n").map((line) => JSON.parse(line));
    assert.equal(shown.summary, "Yeni mesaj");
    assert.equal(shown.body, "ayse: merhaba");
  });

  test("start at login writes and removes an autostart entry that starts hidden", async () => {
    const entry = path.join(process.env.XDG_CONFIG_HOME, "autostart", "quorvel.desktop");
    assert.deepEqual(await invoke(session, "plugin:autostart|is_enabled"), { ok: true, v: false });
    assert.deepEqual(await invoke(session, "plugin:autostart|enable"), { ok: true, v: null });
    const text = readFileSync(entry, "utf8");
    assert.match(text, new RegExp(`^Exec=${hostBinary.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")} --hidden$`, "m"));
    assert.deepEqual(await invoke(session, "plugin:autostart|is_enabled"), { ok: true, v: true });
    await invoke(session, "plugin:autostart|disable");
    assert.equal(existsSync(entry), false);
  });

  test("the keychain keeps the session tokens", async () => {
    assert.deepEqual(await invoke(session, "plugin:credentials|get", { key: "accessToken" }), { ok: true, v: null });
    await invoke(session, "plugin:credentials|set", { key: "refreshToken", value: "r-123" });
    assert.deepEqual(await invoke(session, "plugin:credentials|get", { key: "refreshToken" }), { ok: true, v: "r-123" });
    const { stdout } = await run("secret-tool", ["lookup", "service", "com.pelk.quorvel.beta", "account", "refreshToken"]);
    assert.equal(stdout, "r-123");
    await invoke(session, "plugin:credentials|delete", { key: "refreshToken" });
    assert.deepEqual(await invoke(session, "plugin:credentials|get", { key: "refreshToken" }), { ok: true, v: null });
    assert.equal((await invoke(session, "plugin:credentials|get", { key: "password" })).ok, false);
  });

  test("Alt+Shift+V is delivered as Pressed then Released", async () => {
    await session.execute(`
      window.__keys = [];
      const id = window.__QUORVEL_BRIDGE__.registerCallback(m => window.__keys.push(m.shortcut + ':' + m.state));
      return window.__QUORVEL_BRIDGE__.invoke('plugin:global-shortcut|register', { shortcuts: ['Alt+Shift+V'], handler: id });`);
    await run("xdotool", ["key", "--delay", "50", "alt+shift+v"]);
    await waitFor("the shortcut", async () => (await session.execute("return window.__keys;")).length >= 2);
    assert.deepEqual(await session.execute("return window.__keys;"), ["Alt+Shift+V:Pressed", "Alt+Shift+V:Released"]);
    assert.deepEqual(await invoke(session, "plugin:global-shortcut|unregister", { shortcuts: ["Alt+Shift+V"] }), { ok: true, v: null });
    const bad = await invoke(session, "plugin:global-shortcut|register", { shortcuts: ["Hyper+Nonsense"], handler: 1 });
    assert.equal(bad.ok, false);
  });

  test("a second launch hands its link to the running instance and exits", async () => {
    await recordEvents(session, "deep-link://new-url");
    const second = spawn(hostBinary, ["quorvel://auth?code=abc123"], { stdio: "ignore" });
    const code = await new Promise((resolve) => second.once("exit", resolve));
    assert.equal(code, 0);
    await waitFor("the link", async () => (await seenEvents(session)).some((m) => m.event === "deep-link://new-url"));
    const link = (await seenEvents(session)).find((m) => m.event === "deep-link://new-url");
    assert.deepEqual(link.payload, ["quorvel://auth?code=abc123"]);
  });

  test("the tray's quit item ends the process with status 0, also while hidden", async () => {
    await invoke(session, "plugin:window|close");
    await clickItem("Uygulamayı kapat");
    assert.deepEqual(await session.hostExit, { code: 0, signal: null });
  });
});
