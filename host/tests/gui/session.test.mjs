import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { HostSession, hostWindows, waitFor } from "./support/host.mjs";
import { clickItem, findItem, readMenu } from "./support/dbus_menu.mjs";
import { startService } from "./support/service.mjs";

const run = promisify(execFile);
const keyring = (key) =>
  run("secret-tool", ["lookup", "service", "com.pelk.quorvel.beta", "account", key]).then(
    ({ stdout }) => stdout,
    () => "",
  );

let service;
before(async () => {
  service = await startService();
});
after(async () => {
  await service?.stop();
});

test("signing in inside the host keeps the tokens in the keyring, not in local storage", async () => {
  const account = { username: "keyring_user", displayName: "Keyring User", email: "keyring@example.test", password: "correct horse 1" };
  await service.register(account);
  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin } });
  try {
    await session.signIn(account);
    await waitFor("the signed-in view", () => session.execute("return !!localStorage.getItem('user');"), { timeoutMs: 30000 });

    assert.notEqual(await keyring("accessToken"), "");
    assert.notEqual(await keyring("refreshToken"), "");
    assert.deepEqual(
      await session.execute("return [localStorage.getItem('accessToken'), localStorage.getItem('refreshToken')];"),
      [null, null],
    );

    // The tray follows the signed-in interface, and its choices drive the interface.
    await waitFor("the signed-in tray", async () => findItem(await readMenu(), "Çıkış yap")?.enabled === true);
    assert.equal(findItem(await readMenu(), "Durum değiştir").enabled, true);
    await clickItem("Dışarıda");
    await waitFor("the interface's presence", async () =>
      (await session.execute("return localStorage.getItem('presencePreference');"))?.includes("idle"));
    assert.equal(findItem(await readMenu(), "Dışarıda").checked, true);

    await clickItem("Çıkış yap");
    await waitFor("the sign-in view", () => session.execute("return !!document.querySelector('input[name=identifier]');"));
    assert.equal(await keyring("accessToken"), "");
    await waitFor("the signed-out tray", async () => findItem(await readMenu(), "Çıkış yap")?.enabled === false);
    process.kill(session.hostPid, 0); // signing out does not quit
  } finally {
    await session.stop();
  }
});

test("a hidden start restores the session from the keyring without showing a window", async () => {
  const account = { username: "hidden_user", displayName: "Hidden User", email: "hidden@example.test", password: "correct horse 2" };
  await service.register(account);
  const first = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin } });
  try {
    await first.signIn(account);
    await waitFor("the signed-in view", () => first.execute("return !!localStorage.getItem('user');"), { timeoutMs: 30000 });
  } finally {
    await first.stop();
  }

  const hidden = await HostSession.start({ args: ["--hidden"], env: { QUORVEL_API_ORIGIN: service.origin } });
  try {
    await waitFor("the restored session", () =>
      hidden.execute("return document.documentElement.dataset.ready === 'true' && !document.querySelector('input[name=identifier]') && !!localStorage.getItem('user');"),
      { timeoutMs: 30000 });
    assert.deepEqual(await hostWindows({ visibleOnly: true }), []);
    assert.notEqual(await keyring("refreshToken"), "");
  } finally {
    await hidden.stop();
  }
});
