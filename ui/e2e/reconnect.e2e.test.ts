// A reader whose live connection was lost sees, once it is back, everything that happened
// meanwhile: the real service is stopped and started again on the same address and data, and
// another member posts, edits and deletes while the reader's page is still reconnecting.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newAccount } from "./support/accounts";
import { apiCall, apiUser, postMessages, sharedServer } from "./support/api";
import { launchBrowser } from "./support/browser";
import { startService, type RunningService } from "./support/service";

let service: RunningService | undefined;
let browser: Browser | undefined;
let dataDir: string;

beforeAll(async () => {
  dataDir = await mkdtemp(path.join(tmpdir(), "quorvel-reconnect-"));
  service = await startService({ webRoot: true, dataDir });
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
  await service?.stop();
  await rm(dataDir, { recursive: true, force: true });
});

const status = (page: Page) => page.evaluate(() => window.__QUORVEL_DEV_REALTIME__?.realtime().status ?? null);
const rows = (page: Page) => page.locator(".message-row");
const rowWith = (page: Page, text: string) => rows(page).filter({ hasText: text });

describe("coming back after a lost connection", () => {
  it("shows what was posted, edited and deleted while the page was reconnecting, once each, and the other channel's unread mention", async () => {
    const origin = service!.origin;
    const ada = await apiUser(origin, newAccount("ada"));
    const bo = await apiUser(origin, newAccount("bo"));
    const shared = await sharedServer(origin, bo, [ada], { server: "Outage Lab", channel: "general" });
    const other = await apiCall<{ id: string }>(origin, bo, "POST", `/servers/${shared.serverId}/channels`, { name: "other", type: "text" });
    await postMessages(origin, bo, shared.channelId, ["kept as it was", "to be edited", "to be deleted"]);
    const held = await apiCall<{ messages: { id: string; content: string }[] }>(origin, bo, "GET", `/channels/${shared.channelId}/messages?limit=50`);
    const idOf = (content: string) => held.messages.find((m) => m.content === content)!.id;

    const context = await browser!.newContext({ locale: "en-US", viewport: { width: 1280, height: 860 } });
    // The hub's socket is held shut while `outage` is set, so the posts below land while this
    // page is certainly still reconnecting, whatever the machine's speed.
    let outage = false;
    await context.routeWebSocket(/\/hubs\/chat/, (socket) => {
      if (outage) void socket.close({ code: 1011, reason: "outage" });
      else socket.connectToServer();
    });
    const page = await context.newPage();
    await page.goto(origin);
    await page.getByRole("textbox", { name: "Username or email" }).fill(ada.account.username);
    await page.getByLabel("Password").fill(ada.account.password);
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByRole("navigation", { name: "Servers" }).getByRole("button", { name: "Outage Lab", exact: true }).click();
    const channels = page.getByRole("tree", { name: "Channels" });
    await channels.locator(".channel-row", { hasText: "general" }).click();
    await rowWith(page, "to be deleted").waitFor();
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe("connected");

    outage = true;
    const port = Number(new URL(origin).port);
    await service!.stop();
    service = undefined;
    await expect.poll(() => status(page), { timeout: 30_000 }).not.toBe("connected");
    service = await startService({ webRoot: true, dataDir, port });

    const missed = ["missed 1", "missed 2", "missed 3", "missed 4", "missed 5"];
    await postMessages(origin, bo, shared.channelId, missed);
    await apiCall(origin, bo, "PATCH", `/channels/${shared.channelId}/messages/${idOf("to be edited")}`, { content: "edited while away" });
    await apiCall(origin, bo, "DELETE", `/channels/${shared.channelId}/messages/${idOf("to be deleted")}`);
    await postMessages(origin, bo, other.id, [`look here <@${ada.userId}>`]);
    expect(await status(page)).not.toBe("connected");
    outage = false;

    await expect.poll(() => status(page), { timeout: 40_000 }).toBe("connected");
    for (const text of missed) await rowWith(page, text).waitFor();
    await rowWith(page, "edited while away").waitFor();
    await rowWith(page, "to be deleted").waitFor({ state: "detached" });
    const shown = await rows(page).allInnerTexts();
    for (const text of [...missed, "kept as it was"]) expect(shown.filter((t) => t.includes(text))).toHaveLength(1);

    const otherRow = channels.locator(".channel-row", { hasText: "other" });
    await expect.poll(() => otherRow.getAttribute("class")).toContain("is-unread");
    await expect.poll(() => otherRow.locator(".badge.is-mention").textContent()).toBe("1");

    // Live again: the next message arrives as an event, still once.
    await postMessages(origin, bo, shared.channelId, ["after the return"]);
    await rowWith(page, "after the return").waitFor();
    expect(await rowWith(page, "missed 5").count()).toBe(1);
    await context.close();
  });
});
