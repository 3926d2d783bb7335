// Direct and group conversations among several people in their own browser contexts against
// the real service: a direct line opened from a shared server's member, live chat, a group
// made, renamed and grown, an invite card that joins a server, and a block that refuses the
// next message with its own text. Then a call in a direct conversation through a real LiveKit
// server (inside the loopback-only namespace), heard on both sides.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { loadLanguage, localeTags, translateIn } from "../lib/i18n";
import { newAccount, type TestAccount } from "./support/accounts";
import { apiCall, apiUser, sharedServer, type ApiUser } from "./support/api";
import { receivedAudioLevel, recordPeerConnections, toneFile } from "./support/audio";
import { launchBrowser, voiceBrowserArgs } from "./support/browser";
import { startVoiceService } from "./support/livekit";
import { usePeople } from "./support/people";

const t = translateIn("en");
const TIMEOUT = 15_000;

async function befriend(origin: string, a: ApiUser, b: ApiUser): Promise<void> {
  const request = await apiCall<{ friendshipId: string }>(origin, a, "POST", "/friends/requests", { targetUserId: b.userId });
  await apiCall(origin, b, "POST", `/friends/requests/${request.friendshipId}/accept`);
}

async function goHome(page: Page): Promise<void> {
  await page.getByRole("button", { name: t("serverSidebar.homeAria") }).click();
  await page.getByRole("heading", { name: t("social.inbox.title") }).waitFor({ timeout: TIMEOUT });
}

const inbox = (page: Page) => page.getByRole("list", { name: t("social.inbox.title") });
const history = (page: Page) => page.locator(".conversation-messages");
const composer = (page: Page) => page.locator(".conversation-composer textarea");
const toast = (page: Page, text: string) => page.getByRole("status").filter({ hasText: text }).first().waitFor({ timeout: TIMEOUT });

async function say(page: Page, text: string): Promise<void> {
  await composer(page).fill(text);
  await composer(page).press("Enter");
}

async function openConversation(page: Page, title: string): Promise<void> {
  const titled = page.locator(".inbox-entry-title").getByText(title, { exact: true });
  await inbox(page).getByRole("button").filter({ has: titled }).click({ timeout: TIMEOUT });
  await page.getByRole("heading", { name: title, level: 2 }).waitFor({ timeout: TIMEOUT });
}

describe("conversations", () => {
  const people = usePeople();

  it("a direct line from a member, a group that grows, an invite card and a block", async () => {
    const origin = people.service.origin;
    const ada = await apiUser(origin, newAccount("ada"));
    const berk = await apiUser(origin, newAccount("berk"));
    const cem = await apiUser(origin, newAccount("cem"));
    const deniz = await apiUser(origin, newAccount("deniz"));
    await sharedServer(origin, ada, [berk], { server: "Harbour", channel: "general" });
    for (const friend of [berk, cem, deniz]) await befriend(origin, ada, friend);

    const adaPage = await people.signIn(ada.account);
    const berkPage = await people.signIn(berk.account);

    // Ada opens the direct line from Berk's card in the member list.
    await adaPage.getByRole("button", { name: berk.account.displayName, exact: true }).last().click({ button: "right" });
    await adaPage.getByRole("menuitem", { name: t("moderation.menu.message") }).click();
    await adaPage.getByRole("heading", { name: berk.account.displayName, level: 2 }).waitFor({ timeout: TIMEOUT });
    await say(adaPage, "hello berk");
    await history(adaPage).getByText("hello berk").waitFor({ timeout: TIMEOUT });

    await goHome(berkPage);
    await openConversation(berkPage, ada.account.displayName);
    await history(berkPage).getByText("hello berk").waitFor({ timeout: TIMEOUT });
    await say(berkPage, "hi ada, see https://example.org/x");
    await history(adaPage).getByRole("link", { name: "https://example.org/x" }).waitFor({ timeout: TIMEOUT });

    // A group of three, renamed, then Deniz comes in and reads what was said before.
    await adaPage.getByRole("button", { name: t("social.actions.createGroup") }).click();
    const picker = adaPage.getByRole("dialog", { name: t("app.page.groupModal.title") });
    await picker.getByRole("checkbox").first().waitFor({ timeout: TIMEOUT });
    await picker.getByText(berk.account.displayName, { exact: true }).click();
    await picker.getByText(cem.account.displayName, { exact: true }).click();
    await picker.getByRole("textbox").fill("Crew");
    await picker.getByRole("button", { name: t("app.page.groupModal.confirm") }).click();
    await toast(adaPage, t("app.page.groupCreated"));
    await adaPage.getByRole("heading", { name: "Crew", level: 2 }).waitFor({ timeout: TIMEOUT });
    await say(adaPage, "welcome to the crew");
    await history(adaPage).getByText("welcome to the crew").waitFor({ timeout: TIMEOUT });

    await adaPage.getByRole("button", { name: t("social.actions.renameGroup") }).click();
    const rename = adaPage.getByRole("dialog", { name: t("social.rename.title") });
    await rename.getByRole("textbox").fill("Harbour crew");
    await rename.getByRole("button", { name: t("social.rename.submit") }).click();
    await toast(adaPage, t("social.conversationCenter.groupRenamed"));
    await inbox(berkPage).getByRole("button", { name: /Harbour crew/ }).waitFor({ timeout: TIMEOUT });

    await adaPage.getByRole("button", { name: t("social.actions.addPeople") }).click();
    const add = adaPage.getByRole("dialog", { name: t("social.conversationCenter.modal.groupAddMembersTitle") });
    await add.getByText(deniz.account.displayName, { exact: true }).click();
    await add.getByRole("button", { name: t("social.conversationCenter.modal.groupAddMembersConfirm") }).click();
    await toast(adaPage, t("social.conversationCenter.membersAdded"));

    const denizPage = await people.signIn(deniz.account);
    await goHome(denizPage);
    await openConversation(denizPage, "Harbour crew");
    await history(denizPage).getByText("welcome to the crew").waitFor({ timeout: TIMEOUT });
    await say(adaPage, "deniz is here");
    await history(denizPage).getByText("deniz is here").waitFor({ timeout: TIMEOUT });

    // An invite sent as a message is a card; opening it joins the server.
    const other = await apiCall<{ id: string }>(origin, ada, "POST", "/servers", { name: "Lighthouse" });
    const invite = await apiCall<{ code: string }>(origin, ada, "POST", `/servers/${other.id}/invites`, {});
    await openConversation(adaPage, berk.account.displayName);
    await say(adaPage, `quorvel-invite:${invite.code}`);
    await openConversation(berkPage, ada.account.displayName);
    const card = berkPage.locator(".dm-invite-card").filter({ hasText: "Lighthouse" });
    await card.getByRole("button", { name: t("social.actions.join") }).click({ timeout: TIMEOUT });
    await toast(berkPage, t("app.invite.accepted"));

    // Berk blocks Ada: her next message is refused with its own text and nothing is stored.
    await apiCall(origin, berk, "POST", "/friends/blocks", { targetUserId: ada.userId });
    await goHome(adaPage);
    await openConversation(adaPage, berk.account.displayName);
    await say(adaPage, "are you there?");
    await toast(adaPage, t("errors.api.messages.direct_message_blocked"));
    await expect.poll(() => composer(adaPage).inputValue(), { timeout: TIMEOUT }).toBe("are you there?");
    expect(await history(berkPage).getByText("are you there?").count()).toBe(0);
  });
});

describe("a call in a direct conversation", () => {
  let voice: Awaited<ReturnType<typeof startVoiceService>> | undefined;
  let browser: Browser | undefined;
  let tone: Awaited<ReturnType<typeof toneFile>> | undefined;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    await loadLanguage("en");
    tone = await toneFile();
    voice = await startVoiceService({ webRoot: true });
    browser = await launchBrowser([...voiceBrowserArgs, `--use-file-for-fake-audio-capture=${tone.file}`]);
  });
  afterEach(async () => {
    await Promise.all(contexts.splice(0).map((c) => c.close()));
  });
  afterAll(async () => {
    await browser?.close();
    await voice?.stop();
    await tone?.remove();
  });

  async function signIn(account: TestAccount): Promise<Page> {
    const context = await browser!.newContext({ locale: localeTags.en, viewport: { width: 1280, height: 860 } });
    contexts.push(context);
    const page = await context.newPage();
    await page.addInitScript(recordPeerConnections);
    await page.goto(voice!.service.origin);
    await page.getByRole("textbox", { name: t("login.field.identifier") }).fill(account.username);
    await page.getByLabel(t("login.field.password")).fill(account.password);
    await page.getByRole("button", { name: t("login.submit.login") }).click();
    await page.getByRole("navigation", { name: t("serverSidebar.dockLabel") }).waitFor();
    return page;
  }

  it("Ada calls Berk, Berk is told and joins, and each hears the other", async () => {
    const origin = voice!.service.origin;
    const ada = await apiUser(origin, newAccount("ada"));
    const berk = await apiUser(origin, newAccount("berk"));
    await befriend(origin, ada, berk);
    await apiCall(origin, ada, "POST", `/conversations/direct/${berk.userId}`);
    const [adaPage, berkPage] = await Promise.all([signIn(ada.account), signIn(berk.account)]);
    await goHome(adaPage);
    await goHome(berkPage);
    await openConversation(adaPage, berk.account.displayName);
    await openConversation(berkPage, ada.account.displayName);

    await adaPage.getByRole("button", { name: t("social.actions.call"), exact: true }).click();
    await toast(adaPage, t("social.conversationCenter.directCallSent"));
    await toast(berkPage, t("signalr.voicePingInvite", { actor: ada.account.displayName, label: t("signalr.voicePingDefaultLabel") }));
    // The call shows on Berk's side with Ada in it before he joins.
    await berkPage.getByText(t("social.inbox.inVoiceCount", { count: 1 })).first().waitFor({ timeout: TIMEOUT });

    await berkPage.getByRole("button", { name: t("social.actions.join"), exact: true }).click();
    await berkPage.getByRole("button", { name: t("social.actions.leave"), exact: true }).waitFor({ timeout: TIMEOUT });
    await adaPage.getByText(t("social.inbox.inVoiceCount", { count: 2 })).first().waitFor({ timeout: TIMEOUT });

    await expect.poll(() => receivedAudioLevel(adaPage), { timeout: 20_000 }).toBeGreaterThan(0.001);
    await expect.poll(() => receivedAudioLevel(berkPage), { timeout: 20_000 }).toBeGreaterThan(0.001);

    await berkPage.getByRole("button", { name: t("social.actions.leave"), exact: true }).click();
    await adaPage.getByText(t("social.inbox.inVoiceCount", { count: 1 })).first().waitFor({ timeout: TIMEOUT });
  });
});
