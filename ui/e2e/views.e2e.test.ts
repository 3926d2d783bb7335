import type { Route } from "playwright-core";
import { describe, expect, it } from "vitest";
import { newAccount, registerThroughApi } from "./support/accounts";
import { launchBrowser } from "./support/browser";
import { usePeople } from "./support/people";

// Dialogs and the English texts arrive in chunks of their own. A chunk the network refuses
// leaves a retry where the dialog would be; once the network answers again, the retry opens
// it. A page that starts in English waits for its texts instead of showing Turkish first.

const people = usePeople();

describe("views loaded on first use", () => {
  it("a dialog whose chunk cannot be fetched offers a retry in place, and opens after the retry", async () => {
    const account = newAccount("lazy");
    await registerThroughApi(people.service.origin, account);
    const page = await people.signIn(account);

    const chunk = /\/assets\/CreateOrJoinServerDialog-[^/]+\.js$/;
    const refuse = (route: Route) => route.abort("internetdisconnected");
    await page.route(chunk, refuse);
    await page.getByRole("navigation", { name: "Servers" }).getByRole("button", { name: "Add server" }).click();

    const retry = page.getByRole("button", { name: "Retry" });
    await retry.waitFor();
    expect(await page.locator(".lazy-view").getByRole("alert").textContent()).toBe(
      "The server could not be reached. Check your connection and try again.",
    );
    expect(await page.getByRole("dialog").count()).toBe(0);

    await page.unroute(chunk, refuse);
    await retry.click();
    await page.getByRole("dialog", { name: "Create a server" }).waitFor();
    expect(await retry.count()).toBe(0);
  });

  it("a page whose language is English draws its first screen in English, never Turkish first", async () => {
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage({ locale: "en-US" });
      // Every text the page ever puts on screen, from the very first node.
      await page.addInitScript(() => {
        const seen: string[] = [];
        (window as unknown as { seenTexts: string[] }).seenTexts = seen;
        new MutationObserver((changes) => {
          for (const change of changes) for (const node of change.addedNodes) seen.push(node.textContent ?? "");
        }).observe(document, { childList: true, subtree: true });
      });
      await page.goto(people.service.origin);
      await page.getByRole("heading", { name: "Return to chat" }).waitFor();
      const seen = await page.evaluate(() => (window as unknown as { seenTexts: string[] }).seenTexts.join("\n"));
      expect(seen).toContain("Sign in");
      expect(seen).not.toContain("Giriş yap");
    } finally {
      await browser.close();
    }
  });
});

describe("dialogs", () => {
  it("a dialog is named by its title, keeps Tab inside, closes on Escape and gives focus back to its opener", async () => {
    const account = newAccount("dialog");
    await registerThroughApi(people.service.origin, account);
    const page = await people.signIn(account);
    const add = page.getByRole("navigation", { name: "Servers" }).getByRole("button", { name: "Add server" });
    await add.focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Create a server" });
    await dialog.waitFor();
    expect(await dialog.evaluate((element) => (element as HTMLDialogElement).matches(":modal"))).toBe(true);

    // Far more presses than the dialog has stops: focus never leaves it.
    for (let press = 0; press < 12; press += 1) {
      await page.keyboard.press("Tab");
      expect(await page.evaluate(() => document.activeElement?.closest("dialog") !== null)).toBe(true);
    }

    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect(await add.evaluate((element) => element === document.activeElement)).toBe(true);
  });
});
