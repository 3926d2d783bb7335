import { mkdirSync } from "node:fs";
import path from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { translateIn, type Language } from "../lib/i18n";
import { newAccount } from "./support/accounts";
import { apiCall, apiUser, postMessages, sharedServer } from "./support/api";
import { usePeople } from "./support/people";

// The screens a new user meets, in both languages at the default and the smallest window:
// buttons keep their text on one line, toasts leave the user dock free, channels line up in
// and out of categories, the unread mark is whole. With QUORVEL_SCREENSHOT_DIR set, each screen
// is also saved there as a picture for a person to look at.

const people = usePeople();
const shotDir = process.env.QUORVEL_SCREENSHOT_DIR;
const sizes = [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
];

async function shoot(page: Page, language: Language, size: { width: number }, name: string) {
  if (!shotDir) return;
  mkdirSync(shotDir, { recursive: true });
  await page.screenshot({ path: path.join(shotDir, `${name}-${language}-${size.width}.png`) });
}

/** How many lines the element's text takes. */
const textLines = (element: Locator) =>
  element.evaluate((node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
  });

const overlaps = (a: { x: number; y: number; width: number; height: number }, b: typeof a) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

describe.each(["en", "tr"] as const)("screens in %s", (language) => {
  const t = translateIn(language);

  it.each(sizes)("at $width x $height", async (size) => {
    const origin = people.service.origin;
    const owner = await apiUser(origin, newAccount("look"));
    const guest = await apiUser(origin, newAccount("guest"));
    const { serverId } = await sharedServer(origin, owner, [guest], { server: "Lab", channel: "general" });
    const category = await apiCall<{ id: string }>(origin, owner, "POST", `/servers/${serverId}/channels/categories`, { name: "Talk" });
    const inside = await apiCall<{ id: string }>(origin, owner, "POST", `/servers/${serverId}/channels`, { name: "design", type: "text", categoryId: category.id });
    await apiCall(origin, owner, "POST", `/servers/${serverId}/roles`, {});
    const page = await people.signIn(owner.account, size, language);
    const tree = page.getByRole("tree", { name: t("channelSidebar.toolbar.channels") });

    // The workspace opens the only server by itself; the tree shows once its snapshot has
    // landed, so no read of it is still on the way when the message's event arrives.
    await tree.getByRole("treeitem", { name: /general/ }).waitFor();
    // A message in a channel not on show marks it unread.
    await postMessages(origin, guest, inside.id, ["news in design"]);
    const unread = tree.locator(".channel-row.is-unread");
    await unread.waitFor();

    // Channels in and out of a category start at the same place; the unread mark is not cut off.
    const rows = await tree.locator(".channel-row").evaluateAll((list) => list.map((row) => Math.round(row.getBoundingClientRect().left)));
    expect(new Set(rows).size).toBe(1);
    expect(
      await unread.evaluate((row) => {
        const mark = getComputedStyle(row, "::before");
        const scroller = row.closest(".channel-tree")!.getBoundingClientRect();
        return row.getBoundingClientRect().left + parseFloat(mark.left) >= scroller.left;
      }),
    ).toBe(true);

    // A toast sits clear of the user dock and the composer.
    await tree.getByRole("treeitem", { name: /general/ }).click({ button: "right" });
    await page.getByRole("menuitem", { name: t("common.permissions") }).click();
    const rules = page.getByRole("dialog");
    await rules.getByRole("combobox", { name: t("channelSidebar.permissions.addRoleRule") }).selectOption({ index: 1 });
    await rules.getByRole("combobox", { name: t("channelSidebar.permissions.addMemberRule") }).selectOption({ index: 1 });
    await shoot(page, language, size, "override-dialog");
    await rules.locator(".override-row").last().getByRole("button").nth(1).click();
    await rules.getByRole("button", { name: t("common.save") }).click();
    await rules.waitFor({ state: "detached" });
    const toast = page.locator(".toast").first();
    await toast.waitFor();
    const userDock = page.locator(".workspace-rail.is-right");
    expect(overlaps((await toast.boundingBox())!, (await userDock.boundingBox())!)).toBe(false);
    expect(overlaps((await toast.boundingBox())!, (await page.locator(".composer-box").boundingBox())!)).toBe(false);

    // The composer near the bound, focused: one ring, and the counter.
    const composer = page.getByRole("textbox", { name: t("chat.placeholder", { channel: "general" }) });
    await composer.fill("a".repeat(3990));
    await composer.focus();
    expect(await page.locator(".composer-counter").textContent()).toBe("10");
    expect(await composer.evaluate((node) => getComputedStyle(node).outlineStyle)).toBe("none");
    await shoot(page, language, size, "workspace");
    await composer.fill("");

    // Invite dialog: every button's text on one line.
    await page.getByRole("button", { name: t("channelSidebar.serverMenuAria", { name: "Lab" }) }).click();
    await page.getByRole("menuitem", { name: t("channelSidebar.serverMenu.invite") }).click();
    const invite = page.getByRole("dialog");
    await invite.locator(".invite-code").waitFor();
    for (const button of await invite.getByRole("button").all()) expect(await textLines(button)).toBe(1);
    await shoot(page, language, size, "invite-dialog");
    await invite.getByRole("button", { name: t("inviteModal.closeWindow") }).click();
    await invite.waitFor({ state: "detached" });

    // Roles tab and a member's role dialog.
    await page.getByRole("button", { name: t("channelSidebar.serverMenuAria", { name: "Lab" }) }).click();
    await page.getByRole("menuitem", { name: t("channelSidebar.serverMenu.settings") }).click();
    await page.getByRole("tab", { name: t("serverSettings.nav.roles") }).click();
    await page.getByRole("combobox", { name: t("serverSettings.permissions.memberLabel") }).selectOption({ index: 1 });
    await shoot(page, language, size, "roles-tab");
    await page.getByRole("button", { name: t("moderation.menu.manageRoles") }).click();
    const memberRoles = page.getByRole("dialog", { name: /guest/ });
    await memberRoles.getByRole("checkbox").first().check();
    await shoot(page, language, size, "member-roles-dialog");
    await memberRoles.getByRole("button", { name: t("moderation.roles.save") }).click();
    await memberRoles.waitFor({ state: "detached" });
    await page.getByRole("button", { name: t("serverSettings.modal.closeAria") }).click();

    // The presence menu is one of the user dock's fixed Turkish texts, in either language.
    await page.locator(".presence-button").click();
    const items = page.getByRole("menuitemradio");
    expect(await items.allTextContents()).toEqual(["Çevrim içi", "Dışarıda", "Meşgul", "Çevrim dışı"]);
    await shoot(page, language, size, "presence-menu");
  });

  it.each(sizes)("registration agreements at $width x $height", async (size) => {
    const page = await people.open(size, language);
    await page.getByRole("button", { name: t("login.switch.registerAction") }).click();
    const open = page.locator(".sign-in-link").filter({ hasText: t("login.legal.open") });
    await open.first().waitFor();
    for (const button of await open.all()) expect(await textLines(button)).toBe(1);
    await shoot(page, language, size, "registration");
  });
});
