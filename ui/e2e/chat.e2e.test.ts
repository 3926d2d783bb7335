import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { newAccount } from "./support/accounts";
import { apiCall, apiUser, postMessages, sharedServer, type ApiUser, type SharedServer } from "./support/api";
import { usePeople } from "./support/people";

// Two people in two browser contexts chat in one text channel of the real service.

const people = usePeople();
const origin = () => people.service.origin;

interface Pair {
  ada: ApiUser;
  bo: ApiUser;
  shared: SharedServer;
}

async function pair(serverName: string): Promise<Pair> {
  const ada = await apiUser(origin(), newAccount("ada"));
  const bo = await apiUser(origin(), newAccount("bo"));
  const shared = await sharedServer(origin(), ada, [bo], { server: serverName, channel: "general" });
  return { ada, bo, shared };
}

/** Signs the user in through the form and opens the server's "general" channel. */
async function openChannel(user: ApiUser, serverName: string, viewport = { width: 1280, height: 860 }): Promise<Page> {
  const page = await people.signIn(user.account, viewport);
  const dock = page.getByRole("navigation", { name: "Servers" });
  await dock.getByRole("button", { name: serverName, exact: true }).click();
  await page.getByRole("tree", { name: "Channels" }).locator(".channel-row", { hasText: "general" }).click();
  await composer(page).waitFor();
  return page;
}

const composer = (page: Page) => page.getByPlaceholder("Send a message to #general");
const rows = (page: Page) => page.locator(".message-row");
const rowWith = (page: Page, text: string) => rows(page).filter({ hasText: text });
const scroller = (page: Page) => page.locator(".message-timeline-scroll");

async function send(page: Page, text: string) {
  await composer(page).fill(text);
  await composer(page).press("Enter");
}

async function hoverAction(row: Locator, name: string) {
  await row.hover();
  await row.getByRole("button", { name, exact: true }).click();
}

/** Distance from the bottom of the timeline's scroll area, in pixels. */
const distanceFromBottom = (page: Page) => scroller(page).evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);

describe("channel chat between two people", () => {
  it("they chat live with typing, a reply and a mention, edits and deletes show on both sides, and markup stays text", async () => {
    const { ada, bo } = await pair("Live Lab");
    const a = await openChannel(ada, "Live Lab");
    const b = await openChannel(bo, "Live Lab");

    await send(a, "hello from ada");
    await rowWith(b, "hello from ada").waitFor();
    await send(b, "hi ada");
    await rowWith(a, "hi ada").waitFor();
    // Ada's own message came back through the hub exactly once.
    expect(await rowWith(a, "hello from ada").count()).toBe(1);

    // Typing shows on the other side; a reply carries a preview of what it answers.
    await composer(b).pressSequentially("on it");
    await a.locator(".typing-line").filter({ hasText: `${bo.account.displayName} is typing...` }).waitFor();
    await composer(b).fill("");
    await hoverAction(rowWith(b, "hello from ada"), "Reply");
    await b.locator(".composer-reply").filter({ hasText: "hello from ada" }).waitFor();
    await send(b, "replying to you");
    const reply = rowWith(a, "replying to you");
    await expect.poll(() => reply.locator(".message-reply-text").textContent()).toBe("hello from ada");
    expect(await b.locator(".composer-reply").count()).toBe(0);

    // A mention picked from the suggestions travels as a token and shows as a pill with the name.
    await composer(a).pressSequentially("ping @bo");
    const suggestions = a.getByRole("listbox", { name: "Etiketleme önerileri" });
    await suggestions.getByRole("option", { name: new RegExp(bo.account.displayName) }).click();
    await composer(a).pressSequentially("please look");
    await composer(a).press("Enter");
    const pill = rowWith(b, "please look").locator(".message-mention");
    await expect.poll(() => pill.textContent()).toBe(`@${bo.account.displayName}`);

    // Markup in a message is drawn as its own text.
    const markup = "<img src=x onerror=alert(1)>";
    await send(a, markup);
    const markupRow = rowWith(b, markup);
    await markupRow.waitFor();
    expect(await markupRow.locator("img[src=x]").count()).toBe(0);
    expect(await b.locator(".message-row img[src='x']").count()).toBe(0);

    // Edit in place.
    await hoverAction(rowWith(a, "hello from ada").first(), "Edit");
    const editBox = a.locator(".message-row textarea");
    await editBox.fill("hello from ada, edited");
    await editBox.press("Enter");
    for (const page of [a, b]) await rowWith(page, "hello from ada, edited").locator(".message-edited").waitFor();
    // The reply's preview follows the edit.
    await expect.poll(() => rowWith(b, "replying to you").locator(".message-reply-text").textContent()).toBe("hello from ada, edited");

    // Delete after confirming.
    a.once("dialog", (dialog) => void dialog.accept());
    await hoverAction(rowWith(a, "hi ada").or(rowWith(a, markup)).last(), "Delete");
    await expect.poll(() => rowWith(b, markup).count()).toBe(0);
    await expect.poll(() => rowWith(a, markup).count()).toBe(0);
    // Other people's messages offer no edit or delete.
    await rowWith(a, "hi ada").hover();
    expect(await rowWith(a, "hi ada").getByRole("button", { name: "Edit", exact: true }).count()).toBe(0);
  });

  it("a reader scrolled up is not moved and gets an unread count; at the bottom the view follows and reports read", async () => {
    const { ada, bo, shared } = await pair("Scroll Lab");
    await postMessages(origin(), ada, shared.channelId, Array.from({ length: 60 }, (_, i) => `backlog ${i + 1}\nline two\nline three`));
    const b = await openChannel(bo, "Scroll Lab", { width: 1280, height: 700 });
    await rowWith(b, "backlog 60").waitFor();
    await expect.poll(() => distanceFromBottom(b)).toBeLessThan(120);

    // Far up: a new message neither moves the view nor counts as read.
    await scroller(b).evaluate((el) => {
      el.scrollTop = el.scrollHeight / 2;
    });
    const before = await scroller(b).evaluate((el) => el.scrollTop);
    await postMessages(origin(), ada, shared.channelId, ["while bo reads above"]);
    await rowWith(b, "while bo reads above").waitFor({ state: "attached" });
    expect(await scroller(b).evaluate((el) => el.scrollTop)).toBe(before);
    const readStates = () => apiCall<{ channelId: string; unreadCount: number }[]>(origin(), bo, "GET", `/servers/${shared.serverId}/read-states`);
    expect((await readStates()).find((s) => s.channelId === shared.channelId)?.unreadCount).toBeGreaterThan(0);
    await expect(b.locator(".message-row.is-unread-recent").filter({ hasText: "while bo reads above" }).count()).resolves.toBe(1);

    // Back at the bottom the view reports read, and the next message is followed.
    await scroller(b).evaluate((el) => {
      el.scrollTop = el.scrollHeight;
    });
    await expect.poll(async () => (await readStates()).find((s) => s.channelId === shared.channelId)?.unreadCount).toBe(0);
    await postMessages(origin(), ada, shared.channelId, ["followed to the bottom"]);
    await rowWith(b, "followed to the bottom").waitFor();
    await expect.poll(() => distanceFromBottom(b)).toBeLessThan(120);
    await expect.poll(async () => (await readStates()).find((s) => s.channelId === shared.channelId)?.unreadCount).toBe(0);
  });

  it("scrolling up loads older pages and keeps the top message where it was", async () => {
    const { ada, bo, shared } = await pair("Paging Lab");
    await postMessages(origin(), ada, shared.channelId, Array.from({ length: 120 }, (_, i) => `page message ${i + 1}`));
    const b = await openChannel(bo, "Paging Lab");
    await rowWith(b, "page message 120").waitFor();
    expect(await rows(b).count()).toBe(50);

    // Where the top message's text sits once the view is at the very top, read in the same task
    // that scrolls there, before the older page can arrive. (Its header goes away when the older
    // page brings the rest of its group, so the text, not the row's top, is what must stay.)
    const offsetOfTop = () =>
      scroller(b).evaluate((el, scrollFirst) => {
        if (scrollFirst) el.scrollTop = 0;
        const top = [...el.querySelectorAll(".message-row")].find((row) => row.textContent?.includes("page message 71"))!;
        return top.querySelector(".message-text")!.getBoundingClientRect().bottom - el.getBoundingClientRect().top;
      }, true);
    const before = await offsetOfTop();
    await expect.poll(() => rows(b).count()).toBe(100);
    const after = await scroller(b).evaluate((el) => {
      const top = [...el.querySelectorAll(".message-row")].find((row) => row.textContent?.includes("page message 71"))!;
      return top.querySelector(".message-text")!.getBoundingClientRect().bottom - el.getBoundingClientRect().top;
    });
    expect(Math.abs(after - before)).toBeLessThan(2);

    await scroller(b).evaluate((el) => {
      el.scrollTop = 0;
    });
    await expect.poll(() => rows(b).count()).toBe(120);
    await rowWith(b, "page message 1").first().waitFor({ state: "attached" });
    // Every message once, in order.
    const texts = await rows(b).locator(".message-text").allTextContents();
    expect(texts).toEqual(Array.from({ length: 120 }, (_, i) => `page message ${i + 1}`));
  });

  it("a slash command picked from the list gets the built-in bot's answer", async () => {
    const { ada } = await pair("Bot Lab");
    const a = await openChannel(ada, "Bot Lab");
    await composer(a).pressSequentially("/ech");
    await a.getByRole("listbox", { name: "Command suggestions" }).getByRole("option", { name: /echo/ }).click();
    await composer(a).pressSequentially("marco polo");
    await composer(a).press("Enter");
    const answer = rows(a).filter({ hasText: "marco polo" });
    await answer.waitFor();
    expect(await answer.textContent()).toContain("Quorvel Bot");
  });
});
