import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { HostSession, waitFor } from "./support/host.mjs";
import { startService } from "./support/service.mjs";

// A server built inside the real window: the page's own origin talks to the service across
// origins for every method the servers feature uses (POST, PUT for the layout, DELETE).

let service;
before(async () => {
  service = await startService();
});
after(async () => {
  await service?.stop();
});

const treeText = (session) =>
  session.execute(
    "return [...document.querySelectorAll('.channel-tree .category-row, .channel-tree .channel-row')].map((row) => row.textContent.trim());",
  );

async function createInPanel(session, toolbarButton, name) {
  await session.click(`.channel-toolbar button:nth-of-type(${toolbarButton})`);
  await waitFor("the create dialog", () => session.execute("return !!document.querySelector('.modal form input');"));
  await session.type(".modal form input", name);
  await session.click(".modal form button[type=submit]");
  await waitFor(`${name} in the tree`, async () => (await treeText(session)).some((text) => text.endsWith(name)), { timeoutMs: 20000 });
}

test("a signed-in user creates a server, a category and a channel inside the host window", async () => {
  const account = { username: "window_builder", displayName: "Window Builder", email: "builder@example.test", password: "correct horse 3" };
  await service.register(account);
  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin } });
  try {
    await session.signIn(account);
    await waitFor(
      "the loaded workspace",
      () => session.execute("return !!document.querySelector('.server-dock .dock-button.is-add') && !document.querySelector('.workspace-loading');"),
      { timeoutMs: 30000 },
    );

    await session.click(".server-dock .dock-button.is-add");
    await waitFor("the create-or-join dialog", () => session.execute("return !!document.querySelector('.create-server-dialog input');"));
    await session.type(".create-server-dialog input", "Window Deck");
    await session.click(".create-server-dialog button[type=submit]");
    await waitFor("the new server in the dock", () =>
      session.execute("return !!document.querySelector('.server-dock .dock-button[title=\"Window Deck\"]');"));
    await session.click('.server-dock .dock-button[title="Window Deck"]');
    await waitFor("the channel panel", () => session.execute("return !!document.querySelector('.channel-panel .channel-toolbar button');"));

    // The toolbar holds its title, then "add channel" and "add category".
    await createInPanel(session, 2, "Lobby");
    await createInPanel(session, 1, "welcome");
    assert.deepEqual(await treeText(session), ["▾≡Lobby", "#welcome"]);

    // What the window shows came back from the service: after a reload the workspace opens the
    // server again and draws the same tree. The marker tells the old page from the new one.
    await session.execute("window.beforeReload = true; location.reload(); return true;");
    await waitFor(
      "the same tree after a reload",
      async () =>
        (await session.execute("return window.beforeReload !== true && !document.querySelector('.workspace-loading');")) &&
        JSON.stringify(await treeText(session)) === JSON.stringify(["▾≡Lobby", "#welcome"]),
      { timeoutMs: 30000 },
    );
  } finally {
    await session.stop();
  }
});
