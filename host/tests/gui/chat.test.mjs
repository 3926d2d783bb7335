import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { HostSession, waitFor } from "./support/host.mjs";
import { startService } from "./support/service.mjs";

// Chat inside the real window: the window's user and a second person who talks through the
// service's API (the same REST calls and hub events the interface uses), live in both directions.

let service;
before(async () => {
  service = await startService();
});
after(async () => {
  await service?.stop();
});

const rowTexts = (session) =>
  session.execute("return [...document.querySelectorAll('.message-row')].map((row) => row.textContent);");

test("the window's user and another person chat live, with a mention drawn as the member's name", async () => {
  const me = { username: "window_chatter", displayName: "Window Chatter", email: "chatter@example.test", password: "correct horse 4" };
  const peer = { username: "api_peer", displayName: "Api Peer", email: "peer@example.test", password: "correct horse 5" };
  const peerSession = await service.signedUp(peer);
  const mine = await service.signedUp(me);
  const server = await service.api("POST", "/servers", { name: "Window Chat" }, peerSession.token);
  const channel = await service.api("POST", `/servers/${server.id}/channels`, { name: "general", type: "text" }, peerSession.token);
  const invite = await service.api("POST", `/servers/${server.id}/invites`, {}, peerSession.token);
  await service.api("POST", `/invites/${encodeURIComponent(invite.code)}/join`, undefined, mine.token);
  await service.api("POST", `/channels/${channel.id}/messages`, { content: "welcome aboard", replyToMessageId: null, attachments: [] }, peerSession.token);

  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin } });
  try {
    await session.signIn(me);
    await waitFor("the server in the dock", () => session.execute("return !!document.querySelector('.server-dock .dock-button[title=\"Window Chat\"]') && !document.querySelector('.workspace-loading');"), {
      timeoutMs: 30000,
    });
    await session.click('.server-dock .dock-button[title="Window Chat"]');
    await waitFor("the channel in the tree", () => session.execute("return !!document.querySelector('.channel-tree .channel-row');"));
    await session.click(".channel-tree .channel-row");
    await waitFor("the history", async () => (await rowTexts(session)).some((text) => text.includes("welcome aboard")), { timeoutMs: 20000 });

    // Sent from the window: the message reaches the service and comes back through the hub.
    await session.type(".composer-input", "hello from the window\uE007");
    await waitFor("the own message drawn once", async () => (await rowTexts(session)).filter((t) => t.includes("hello from the window")).length === 1);
    const page = await service.api("GET", `/channels/${channel.id}/messages?limit=50`, undefined, peerSession.token);
    assert.deepEqual(
      page.messages.map((m) => m.content),
      ["welcome aboard", "hello from the window"],
    );

    // Sent by the other person with a mention of the window's user: drawn live as a pill.
    await service.api("POST", `/channels/${channel.id}/messages`, { content: `thanks <@${mine.id}> <b>bold</b>`, replyToMessageId: null, attachments: [] }, peerSession.token);
    await waitFor("the mention", () => session.execute("return [...document.querySelectorAll('.message-row .message-mention')].map((p) => p.textContent).includes('@Window Chatter');"), {
      timeoutMs: 20000,
    });
    assert.equal(await session.execute("return document.querySelectorAll('.message-row b').length;"), 0);
  } finally {
    await session.stop();
  }
});
