// The interface's frame inside the real window: the title bar's window buttons and the tray
// menu following the page's sign-in state and presence, both ways.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { HostSession, hostWindows, waitFor } from "./support/host.mjs";
import { clickItem, findItem, readMenu } from "./support/dbus_menu.mjs";
import { startService } from "./support/service.mjs";

const bridge = (session, command) =>
  session.execute("return window.__QUORVEL_BRIDGE__.invoke(arguments[0]).then(v => v, e => 'error: ' + e);", [command]);
const exists = (session, css) => session.execute("return !!document.querySelector(arguments[0]);", [css]);
const trayState = async () => {
  const menu = await readMenu();
  return {
    logout: findItem(menu, "Çıkış yap")?.enabled,
    checked: ["Çevrim içi", "Dışarıda", "Meşgul", "Çevrim dışı"].filter((label) => findItem(menu, label)?.checked),
  };
};

let service;
before(async () => {
  service = await startService();
});
after(async () => {
  await service?.stop();
});

// Maximising and minimising need a window manager, which the test display does not run;
// closing is the window's own business.
test("the title bar carries the window buttons, and its close button hides the window", async () => {
  const session = await HostSession.start();
  try {
    await waitFor("the title bar", () => exists(session, 'button[aria-label="Kapat"]'));
    assert.equal(await exists(session, 'button[aria-label="Küçült"]'), true);
    assert.equal(await exists(session, 'button[aria-label="Büyüt"]'), true);
    await waitFor("a mapped window", async () => (await hostWindows({ visibleOnly: true })).length === 1);

    // Clicked from the page: the web driver's own click waits on a window that has gone.
    await session.execute("document.querySelector('button[aria-label=\"Kapat\"]').click(); return null;");
    await waitFor("the hidden window", async () => (await hostWindows({ visibleOnly: true })).length === 0);
    process.kill(session.hostPid, 0); // closing only hides
    assert.equal(await bridge(session, "plugin:window|is_visible"), false);
  } finally {
    await session.stop();
  }
});

test("the tray follows sign-in and presence, and its choices reach the page", async () => {
  const account = { username: "tray_user", displayName: "Tray User", email: "tray@example.test", password: "correct horse 1" };
  await service.register(account);
  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin } });
  try {
    await waitFor("the sign-in form", () => exists(session, "input[name=identifier]"), { timeoutMs: 30000 });
    await waitFor("the signed-out tray", async () => (await trayState()).logout === false);

    await session.signIn(account);
    await waitFor("the signed-in tray", async () => (await trayState()).logout === true, { timeoutMs: 30000 });
    assert.deepEqual((await trayState()).checked, ["Çevrim içi"]);

    await clickItem("Meşgul");
    await waitFor("the page's presence", () =>
      session.execute("return localStorage.getItem('presencePreference') === 'dnd';"),
    );
    assert.deepEqual(await trayState(), { logout: true, checked: ["Meşgul"] });

    await clickItem("Çıkış yap");
    await waitFor("the sign-in form again", () => exists(session, "input[name=identifier]"));
    await waitFor("the signed-out tray", async () => (await trayState()).logout === false);
    // Signing out returns the preference to online, and the tray shows it.
    assert.deepEqual(await trayState(), { logout: false, checked: ["Çevrim içi"] });
  } finally {
    await session.stop();
  }
});
