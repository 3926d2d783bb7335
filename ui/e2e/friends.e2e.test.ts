// Two people in two browser contexts against the real service: finding someone, a request
// answered live, presence following a closed page, a private note that outlives a reload, and
// a block that stops requests.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { translateIn } from "../lib/i18n";
import { newAccount } from "./support/accounts";
import { apiUser, postMessages, sharedServer } from "./support/api";
import { usePeople } from "./support/people";

const t = translateIn("en");
const people = usePeople();
const TIMEOUT = 15_000;

async function goHome(page: Page): Promise<void> {
  await page.getByRole("button", { name: t("serverSidebar.homeAria") }).click();
  await page.getByRole("heading", { name: t("social.conversationPanel.title") }).waitFor();
}

const section = (page: Page, name: string) => page.getByRole("region", { name, exact: true });
const card = (page: Page, scope: string, person: string) => section(page, scope).getByRole("listitem", { name: person });

async function searchFor(page: Page, text: string): Promise<void> {
  await page.getByRole("searchbox", { name: t("social.search.aria") }).fill(text);
}

const presenceOf = (page: Page, scope: string, person: string, status: "online" | "offline") =>
  card(page, scope, person).getByText(t(status === "online" ? "presence.online" : "presence.offline"), { exact: true }).waitFor({ timeout: TIMEOUT });

const toast = (page: Page, text: string) => page.getByRole("status").filter({ hasText: text }).first().waitFor({ timeout: TIMEOUT });

describe("friends", () => {
  it("a request found by part of a name is answered live, and presence follows the other page", async () => {
    const origin = people.service.origin;
    const ada = newAccount("ada");
    const berk = newAccount("berk");
    await apiUser(origin, ada);
    await apiUser(origin, berk);

    const adaPage = await people.signIn(ada);
    const berkPage = await people.signIn(berk);
    await goHome(adaPage);
    await goHome(berkPage);

    // A one-letter search asks nothing and says why.
    await searchFor(adaPage, "b");
    await adaPage.getByText(t("social.search.minChars")).waitFor();

    const findUser = t("social.conversationPanel.findUserTitle");
    await searchFor(adaPage, berk.username.slice(1, 7));
    await card(adaPage, findUser, berk.displayName).getByRole("button", { name: t("social.actions.sendRequest") }).click();
    await toast(adaPage, t("social.toast.friendRequestSent"));
    await card(adaPage, findUser, berk.displayName).getByRole("button", { name: t("social.actions.cancel") }).waitFor();

    const incoming = t("social.conversationPanel.incomingKicker");
    await card(berkPage, incoming, ada.displayName).getByRole("button", { name: t("social.actions.accept") }).click({ timeout: TIMEOUT });
    await toast(berkPage, t("social.toast.friendRequestAccepted"));
    await section(berkPage, incoming).waitFor({ state: "detached" });

    // Berk's centre now shows Ada; Ada's search card follows Berk's live presence.
    const selected = t("social.conversationPanel.selectedKicker");
    await presenceOf(berkPage, selected, ada.displayName, "online");
    await section(berkPage, selected).getByRole("button", { name: t("social.actions.removeFriend") }).waitFor();
    await presenceOf(adaPage, findUser, berk.displayName, "online");

    await berkPage.close();
    await presenceOf(adaPage, findUser, berk.displayName, "offline");
  });

  it("a note written on a user card is there after a reload", async () => {
    const origin = people.service.origin;
    const ada = await apiUser(origin, newAccount("ada"));
    const berk = await apiUser(origin, newAccount("berk"));
    const { channelId } = await sharedServer(origin, ada, [berk], { server: "Notes", channel: "general" });
    await postMessages(origin, berk, channelId, ["hello from berk"]);

    const page = await people.signIn(ada.account);
    const openCard = async () => {
      await page.getByRole("button", { name: berk.account.displayName, exact: true }).last().click();
      return page.getByRole("dialog", { name: berk.account.displayName });
    };
    let popout = await openCard();
    const note = popout.getByRole("textbox", { name: t("members.popout.note") });
    await note.fill("met at the meetup");
    // A press outside saves the note, then closes the card.
    await page.mouse.click(5, 300);
    await popout.waitFor({ state: "detached" });

    await page.reload();
    await page.getByRole("navigation", { name: t("serverSidebar.dockLabel") }).waitFor();
    popout = await openCard();
    await expect.poll(() => popout.getByRole("textbox", { name: t("members.popout.note") }).inputValue(), { timeout: TIMEOUT }).toBe(
      "met at the meetup",
    );
  });

  it("a request Ada sends after Berk blocked her from her user card is refused with its text", async () => {
    const origin = people.service.origin;
    const ada = await apiUser(origin, newAccount("ada"));
    const berk = await apiUser(origin, newAccount("berk"));
    const { channelId } = await sharedServer(origin, ada, [berk], { server: "Blocks", channel: "general" });
    await postMessages(origin, ada, channelId, ["hi, it is ada"]);

    // Ada finds Berk while nothing stands between them yet.
    const adaPage = await people.signIn(ada.account);
    await goHome(adaPage);
    await searchFor(adaPage, berk.account.username);
    const findUser = t("social.conversationPanel.findUserTitle");
    const send = card(adaPage, findUser, berk.account.displayName).getByRole("button", { name: t("social.actions.sendRequest") });
    await send.waitFor({ timeout: TIMEOUT });

    const berkPage = await people.signIn(berk.account);
    await berkPage.getByRole("button", { name: ada.account.displayName, exact: true }).last().click();
    const popout = berkPage.getByRole("dialog", { name: ada.account.displayName });
    await popout.getByRole("button", { name: t("social.actions.block") }).click();
    await toast(berkPage, t("app.page.blocked", { name: ada.account.displayName }));
    await popout.getByRole("button", { name: t("social.actions.unblock") }).waitFor();

    await send.click();
    await toast(adaPage, t("social.friendRequestSendFailed"));
    // The refusal changes nothing on Ada's side: the button is back for another try.
    await expect.poll(() => send.isEnabled()).toBe(true);
  });
});
