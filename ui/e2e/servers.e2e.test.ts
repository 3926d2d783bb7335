import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { newAccount, registerThroughApi, type TestAccount } from "./support/accounts";
import { usePeople } from "./support/people";

// Two people in two browser contexts against the real service: one builds a server, the other
// joins it with an invite code, and both panels follow every change.

const people = usePeople();

async function signedIn(account: TestAccount): Promise<Page> {
  await registerThroughApi(people.service.origin, account);
  return people.signIn(account);
}

const tree = (page: Page) => page.getByRole("tree", { name: "Channels" });
const dock = (page: Page) => page.getByRole("navigation", { name: "Servers" });

/** The tree as text, top to bottom: "≡ Talk", "# general", ... */
async function treeText(page: Page): Promise<string[]> {
  return tree(page)
    .locator(".category-row, .channel-row")
    .evaluateAll((rows) => rows.map((row) => `${row.querySelector(".channel-symbol")?.textContent} ${(row.querySelector(".channel-name, .category-name")?.textContent ?? "").trim()}`));
}

async function createFromToolbar(page: Page, kind: "channel" | "category", name: string, type: "Text" | "Voice" = "Text") {
  await page.getByRole("button", { name: kind === "channel" ? "Add channel" : "Add category" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("textbox", { name: "Name" }).fill(name);
  if (kind === "channel") await dialog.getByRole("combobox", { name: "Channel type" }).selectOption({ label: type });
  await dialog.getByRole("button", { name: "Create" }).click();
  await dialog.waitFor({ state: "detached" });
}

/** Presses on `from`, moves in small steps past the 6-pixel threshold, and releases on `to`. */
async function drag(page: Page, from: Locator, to: Locator, where: "top" | "middle" = "middle") {
  const a = (await from.boundingBox())!;
  const b = (await to.boundingBox())!;
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2 + 10, { steps: 3 });
  const y = where === "top" ? b.y + 2 : b.y + b.height / 2;
  await page.mouse.move(b.x + b.width / 2, y, { steps: 8 });
  await page.mouse.up();
}

const row = (page: Page, name: string) => tree(page).locator(".channel-row", { hasText: name });
const categoryRow = (page: Page, name: string) => tree(page).locator(".category-row", { hasText: name });

describe("servers in the browser", () => {
  it("one person builds and orders a server, another joins it by invite, both panels follow each other live, and the second leaves", async () => {
    const ada = await signedIn(newAccount("ada"));

    await dock(ada).getByRole("button", { name: "Add server" }).click();
    await ada.getByRole("textbox", { name: "Server name" }).fill("  Deep Circuit ");
    await ada.getByRole("button", { name: "Create server" }).click();
    await dock(ada).getByRole("button", { name: "Deep Circuit", exact: true }).click();
    await ada.getByRole("button", { name: "Deep Circuit menu" }).waitFor();

    await createFromToolbar(ada, "category", "Talk");
    await createFromToolbar(ada, "channel", "general");
    await createFromToolbar(ada, "channel", "lounge", "Voice");
    await expect.poll(() => treeText(ada)).toEqual(["≡ Talk", "# general", "◉ lounge"]);

    // Into the category, then the voice channel above the category.
    await drag(ada, row(ada, "general"), categoryRow(ada, "Talk"));
    await expect.poll(() => treeText(ada)).toEqual(["≡ Talk", "# general", "◉ lounge"]);
    await expect.poll(() => row(ada, "general").getAttribute("data-scope")).toBe("category");
    await drag(ada, row(ada, "lounge"), categoryRow(ada, "Talk"), "top");
    await expect.poll(() => treeText(ada)).toEqual(["◉ lounge", "≡ Talk", "# general"]);
    await ada.reload();
    await expect.poll(() => treeText(ada)).toEqual(["◉ lounge", "≡ Talk", "# general"]);

    await ada.getByRole("button", { name: "Deep Circuit menu" }).click();
    await ada.getByRole("menuitem", { name: "Create invite" }).click();
    const invite = ada.getByRole("dialog");
    const code = invite.locator(".invite-code");
    await expect.poll(() => code.textContent()).toMatch(/^[A-Za-z0-9]{8}$/);
    const inviteCode = (await code.textContent())!;
    await invite.getByRole("button", { name: "Close window" }).click();

    const bo = await signedIn(newAccount("bo"));
    await dock(bo).getByRole("button", { name: "Add server" }).click();
    await bo.getByRole("tab", { name: "Join" }).click();
    await bo.getByRole("textbox", { name: "Invite code" }).fill(`  quorvel://invite/${inviteCode}?from=dm `);
    await bo.getByRole("button", { name: "Join server" }).click();
    await dock(bo).getByRole("button", { name: "Deep Circuit", exact: true }).click();
    await expect.poll(() => treeText(bo)).toEqual(["◉ lounge", "≡ Talk", "# general"]);
    // A member without ManageChannelOrder cannot drag and is offered no create buttons.
    expect(await bo.getByRole("button", { name: "Add channel" }).count()).toBe(0);
    expect(await row(bo, "general").getAttribute("class")).not.toContain("is-draggable");

    // Rename on one side, the other panel follows without a reload.
    await row(ada, "general").click({ button: "right" });
    await ada.getByRole("menuitem", { name: "Settings" }).click();
    const edit = ada.getByRole("dialog");
    await edit.getByRole("textbox", { name: "Name" }).fill("chat");
    await edit.getByRole("button", { name: "Save" }).click();
    await edit.waitFor({ state: "detached" });
    await expect.poll(() => treeText(bo)).toEqual(["◉ lounge", "≡ Talk", "# chat"]);

    // Everyone loses ViewChannel on the text channel: it leaves Bo's panel, Ada (owner) keeps it.
    await row(ada, "chat").click({ button: "right" });
    await ada.getByRole("menuitem", { name: "Permissions" }).click();
    const rules = ada.getByRole("dialog");
    await rules.getByRole("group", { name: "@everyone Deny" }).getByRole("button", { name: "View channel" }).click();
    await rules.getByRole("button", { name: "Save" }).click();
    await rules.waitFor({ state: "detached" });
    await expect.poll(() => treeText(bo)).toEqual(["◉ lounge"]);
    expect(await treeText(ada)).toEqual(["◉ lounge", "≡ Talk", "# chat"]);

    // Leaving from the panel's server menu takes the server off the dock and shows home.
    await bo.getByRole("button", { name: "Deep Circuit menu" }).click();
    await bo.getByRole("menuitem", { name: "Leave server" }).click();
    await bo.getByRole("dialog").getByRole("button", { name: "Leave server" }).click();
    await bo.getByRole("status").filter({ hasText: "You left the server" }).waitFor();
    expect(await dock(bo).getByRole("button", { name: "Deep Circuit", exact: true }).count()).toBe(0);
  });

  it("joining with a bad code or twice shows the service's reason in the dialog", async () => {
    const cy = await signedIn(newAccount("cy"));
    await dock(cy).getByRole("button", { name: "Add server" }).click();
    await cy.getByRole("tab", { name: "Join" }).click();
    await cy.getByRole("textbox", { name: "Invite code" }).fill("https://chat.example/en/invite/NOPE0000");
    await cy.getByRole("button", { name: "Join server" }).click();
    await cy.getByRole("alert").filter({ hasText: "Invite not found." }).waitFor();

    await cy.getByRole("tab", { name: "Create" }).click();
    await cy.getByRole("textbox", { name: "Server name" }).fill("Solo");
    await cy.getByRole("button", { name: "Create server" }).click();
    await dock(cy).getByRole("button", { name: "Solo", exact: true }).click();
    await cy.getByRole("button", { name: "Solo menu" }).click();
    await cy.getByRole("menuitem", { name: "Create invite" }).click();
    const code = cy.getByRole("dialog").locator(".invite-code");
    await expect.poll(() => code.textContent()).toMatch(/^[A-Za-z0-9]{8}$/);
    const own = (await code.textContent())!;
    await cy.getByRole("button", { name: "Close window" }).click();

    await dock(cy).getByRole("button", { name: "Add server" }).click();
    await cy.getByRole("tab", { name: "Join" }).click();
    await cy.getByRole("textbox", { name: "Invite code" }).fill(own);
    await cy.getByRole("button", { name: "Join server" }).click();
    await cy.getByRole("alert").filter({ hasText: "You are already a member of this server." }).waitFor();
  });

  it("the owner deletes a server only after typing its exact name", async () => {
    const dee = await signedIn(newAccount("dee"));
    await dock(dee).getByRole("button", { name: "Add server" }).click();
    await dee.getByRole("textbox", { name: "Server name" }).fill("Doomed");
    await dee.getByRole("button", { name: "Create server" }).click();
    await dock(dee).getByRole("button", { name: "Doomed", exact: true }).click({ button: "right" });
    await dee.getByRole("menuitem", { name: "Delete server" }).click();
    const confirm = dee.getByRole("dialog");
    const button = confirm.getByRole("button", { name: "Delete server" });
    for (const typed of ["doomed", "Doomed!", "Doom"]) {
      await confirm.getByRole("textbox", { name: "Server name" }).fill(typed);
      expect(await button.isDisabled(), typed).toBe(true);
    }
    await confirm.getByRole("textbox", { name: "Server name" }).fill("  Doomed ");
    await confirm.getByRole("textbox", { name: "Server name" }).press("Enter");
    await dee.getByRole("status").filter({ hasText: "Server deleted" }).waitFor();
    expect(await dock(dee).getByRole("button", { name: "Doomed", exact: true }).count()).toBe(0);
  });
});
