import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { newAccount, registerThroughApi } from "./support/accounts";
import { apiCall, apiUser, sharedServer } from "./support/api";
import { usePeople } from "./support/people";

// What a person sees at the window's sizes: the smallest window (900x600) still shows every
// dialog's actions, and the channel list marks the channel the chat shows.

const people = usePeople();
const smallest = { width: 900, height: 600 };

const dock = (page: Page) => page.getByRole("navigation", { name: "Servers" });
const tree = (page: Page) => page.getByRole("tree", { name: "Channels" });

/** Whether a person can see and press the element without scrolling anything first. */
async function pressableInPlace(page: Page, element: Locator): Promise<boolean> {
  const box = await element.boundingBox();
  const viewport = page.viewportSize();
  if (!box || !viewport) return false;
  if (box.y < 0 || box.x < 0 || box.y + box.height > viewport.height || box.x + box.width > viewport.width) return false;
  return element.evaluate((node, point) => {
    const hit = document.elementFromPoint(point.x, point.y);
    return hit !== null && (hit === node || node.contains(hit));
  }, { x: box.x + box.width / 2, y: box.y + box.height / 2 });
}

describe("layout at the window's sizes", () => {
  it("a tall dialog keeps its actions in view at the smallest window, and its body scrolls", async () => {
    const owner = await apiUser(people.service.origin, newAccount("tall"));
    const { serverId } = await sharedServer(people.service.origin, owner, [], { server: "Tall", channel: "general" });
    await apiCall(people.service.origin, owner, "POST", `/servers/${serverId}/roles`, {});
    const page = await people.signIn(owner.account, smallest);

    await dock(page).getByRole("button", { name: "Tall", exact: true }).click();
    await tree(page).getByRole("treeitem", { name: /general/ }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Permissions" }).click();
    const dialog = page.getByRole("dialog");
    const roleChoice = dialog.getByRole("combobox", { name: "Add rule for role" });
    await roleChoice.selectOption({ index: 1 });
    await dialog.getByRole("combobox", { name: "Add rule for member" }).selectOption({ index: 1 });
    await expect.poll(() => dialog.locator(".override-row").count()).toBe(3);

    const save = dialog.getByRole("button", { name: "Save" });
    expect(await pressableInPlace(page, save)).toBe(true);
    expect(await pressableInPlace(page, dialog.getByRole("button", { name: "Cancel" }))).toBe(true);
    // The rules below the fold are reached by scrolling the dialog, the actions staying put.
    const lastRule = dialog.locator(".override-row").last().getByRole("button", { name: "Stream" }).last();
    await lastRule.scrollIntoViewIfNeeded();
    expect(await pressableInPlace(page, lastRule)).toBe(true);
    expect(await pressableInPlace(page, save)).toBe(true);

    await lastRule.click();
    await save.click();
    await dialog.waitFor({ state: "detached" });
  });

  it("the first channel a person creates opens in the chat and is the selected row at once", async () => {
    const account = newAccount("first");
    await registerThroughApi(people.service.origin, account);
    const page = await people.signIn(account, smallest);

    await dock(page).getByRole("button", { name: "Add server" }).click();
    await page.getByRole("textbox", { name: "Server name" }).fill("Fresh");
    await page.getByRole("button", { name: "Create server" }).click();
    await dock(page).getByRole("button", { name: "Fresh", exact: true }).click();
    await page.getByRole("button", { name: "Add channel" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("textbox", { name: "Name" }).fill("general");
    await dialog.getByRole("button", { name: "Create" }).click();
    await dialog.waitFor({ state: "detached" });

    await page.getByRole("textbox", { name: "Send a message to #general" }).waitFor();
    const row = tree(page).getByRole("treeitem", { name: /general/ });
    await expect.poll(() => row.getAttribute("aria-selected")).toBe("true");

    // The chat header keeps the channel's name whole beside its tools.
    const name = page.locator(".chat-header-title h2");
    const shown = await name.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const tools = el.closest(".chat-header")!.querySelector(".chat-header-tools")!.getBoundingClientRect();
      return { whole: el.scrollWidth <= Math.ceil(box.width), clear: box.right <= tools.left };
    });
    expect(shown).toEqual({ whole: true, clear: true });
  });
});
