import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { HostSession, forgetStoredSession, waitFor } from "./support/host.mjs";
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

async function api(method, route, body, token) {
  const response = await fetch(`${service.origin}/api${route}`, {
    method,
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${route}: ${response.status} ${await response.text()}`);
  const text = await response.text();
  return text ? JSON.parse(text) : undefined;
}

async function signedInThroughApi(account) {
  await service.register(account);
  const session = await api("POST", "/auth/login", { identifier: account.username, password: account.password });
  return { token: session.accessToken, id: session.user.id };
}

const rowTexts = (session) =>
  session.execute("return [...document.querySelectorAll('.message-row')].map((row) => row.textContent);");

test("the window's user and another person chat live, with a mention drawn as the member's name", async () => {
  const me = { username: "window_chatter", displayName: "Window Chatter", email: "chatter@example.test", password: "correct horse 4" };
  const peer = { username: "api_peer", displayName: "Api Peer", email: "peer@example.test", password: "correct horse 5" };
  const peerSession = await signedInThroughApi(peer);
  const mine = await signedInThroughApi(me);
  const server = await api("POST", "/servers", { name: "Window Chat" }, peerSession.token);
  const channel = await api("POST", `/servers/${server.id}/channels`, { name: "general", type: "text" }, peerSession.token);
  const invite = await api("POST", `/servers/${server.id}/invites`, {}, peerSession.token);
  await api("POST", `/invites/${encodeURIComponent(invite.code)}/join`, undefined, mine.token);
  await api("POST", `/channels/${channel.id}/messages`, { content: "welcome aboard", replyToMessageId: null, attachments: [] }, peerSession.token);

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
    const page = await api("GET", `/channels/${channel.id}/messages?limit=50`, undefined, peerSession.token);
    assert.deepEqual(
      page.messages.map((m) => m.content),
      ["welcome aboard", "hello from the window"],
    );

    // Sent by the other person with a mention of the window's user: drawn live as a pill.
    await api("POST", `/channels/${channel.id}/messages`, { content: `thanks <@${mine.id}> <b>bold</b>`, replyToMessageId: null, attachments: [] }, peerSession.token);
    await waitFor("the mention", () => session.execute("return [...document.querySelectorAll('.message-row .message-mention')].map((p) => p.textContent).includes('@Window Chatter');"), {
      timeoutMs: 20000,
    });
    assert.equal(await session.execute("return document.querySelectorAll('.message-row b').length;"), 0);
  } finally {
    await session.stop();
  }
});

// The window's engine keeps no reader's place by itself when rows above the visible part
// change height; the timeline does. A reader half-way up a long history sees a message above
// them edited into a much longer text, and the row they were reading stays where it was.
test("a reader half-way up stays on the same row when a message above grows", async () => {
  const me = { username: "window_reader", displayName: "Window Reader", email: "reader@example.test", password: "correct horse 6" };
  const peer = { username: "api_writer", displayName: "Api Writer", email: "writer@example.test", password: "correct horse 7" };
  const peerSession = await signedInThroughApi(peer);
  const mine = await signedInThroughApi(me);
  const server = await api("POST", "/servers", { name: "Long History" }, peerSession.token);
  const channel = await api("POST", `/servers/${server.id}/channels`, { name: "archive", type: "text" }, peerSession.token);
  const invite = await api("POST", `/servers/${server.id}/invites`, {}, peerSession.token);
  await api("POST", `/invites/${encodeURIComponent(invite.code)}/join`, undefined, mine.token);
  const ids = [];
  for (let i = 0; i < 200; i++) {
    const message = await api("POST", `/channels/${channel.id}/messages`, { content: `line ${i}`, replyToMessageId: null, attachments: [] }, peerSession.token);
    ids.push(message.id);
  }

  // The chat test before this one left its user signed in; this window signs in as another.
  await forgetStoredSession();
  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin } });
  try {
    await session.signIn(me);
    await waitFor("the server in the dock", () => session.execute("return !!document.querySelector('.server-dock .dock-button[title=\"Long History\"]') && !document.querySelector('.workspace-loading');"), {
      timeoutMs: 30000,
    });
    await session.click('.server-dock .dock-button[title="Long History"]');
    await waitFor("the channel in the tree", () => session.execute("return !!document.querySelector('.channel-tree .channel-row');"));
    await session.click(".channel-tree .channel-row");
    await waitFor("the newest page", async () => (await rowTexts(session)).some((text) => text.includes("line 199")), { timeoutMs: 20000 });

    // Older pages come in as the reader reaches the top, until the whole history is there.
    await waitFor(
      "the whole history",
      () =>
        session.execute(`
          const scroller = document.querySelector('.chat-timeline');
          scroller.scrollTop = 0;
          scroller.dispatchEvent(new Event('scroll'));
          return document.querySelectorAll('.message-row').length === 200 && !document.querySelector('.chat-timeline-more');`),
      { timeoutMs: 30000, intervalMs: 300 },
    );

    // Half-way up, then the first row on screen and how far below the top it sits.
    const firstVisible = `
      const scroller = document.querySelector('.chat-timeline');
      const top = scroller.getBoundingClientRect().top;
      const row = [...scroller.querySelectorAll('.message-row')].find((r) => r.getBoundingClientRect().bottom > top);
      return { id: row.dataset.messageId, offset: row.getBoundingClientRect().top - top, scrollTop: scroller.scrollTop };`;
    await session.execute(`
      const scroller = document.querySelector('.chat-timeline');
      scroller.scrollTop = (scroller.scrollHeight - scroller.clientHeight) / 2;`);
    await waitFor("the scroll to settle", async () => {
      const a = await session.execute(firstVisible);
      const b = await session.execute(firstVisible);
      return a.id === b.id && a.offset === b.offset;
    });
    const before = await session.execute(firstVisible);
    const index = ids.indexOf(before.id);
    assert.ok(index >= 20, `the reader is half-way up (first visible row ${index})`);

    const longText = Array.from({ length: 40 }, (_, i) => `a much longer text, line ${i}`).join("\n");
    await api("PATCH", `/channels/${channel.id}/messages/${ids[index - 10]}`, { content: longText }, peerSession.token);
    await waitFor("the edit drawn", () =>
      session.execute("return [...document.querySelectorAll('.message-row')].some((row) => row.textContent.includes('a much longer text, line 39'));"),
    );
    const after = await session.execute(`
      const scroller = document.querySelector('.chat-timeline');
      const row = scroller.querySelector('[data-message-id="${before.id}"]');
      return { offset: row.getBoundingClientRect().top - scroller.getBoundingClientRect().top, scrollTop: scroller.scrollTop };`);
    assert.ok(after.scrollTop > before.scrollTop + 100, `the view scrolled with the grown row (${before.scrollTop} -> ${after.scrollTop})`);
    assert.ok(Math.abs(after.offset - before.offset) <= 2, `the row stayed in place: ${before.offset} -> ${after.offset}`);
  } finally {
    await session.stop();
  }
});
