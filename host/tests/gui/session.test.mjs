import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { HostSession, waitFor } from "./support/host.mjs";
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
    await waitFor("the sign-in form", () => session.execute("return !!document.querySelector('input[name=identifier]');"));
    await session.type("input[name=identifier]", account.username);
    await session.type("input[name=password]", account.password);
    await session.click("button[type=submit]");
    await waitFor("the signed-in view", () => session.execute("return !!localStorage.getItem('user');"), { timeoutMs: 30000 });

    assert.notEqual(await keyring("accessToken"), "");
    assert.notEqual(await keyring("refreshToken"), "");
    assert.deepEqual(
      await session.execute("return [localStorage.getItem('accessToken'), localStorage.getItem('refreshToken')];"),
      [null, null],
    );
  } finally {
    await session.stop();
  }
});
