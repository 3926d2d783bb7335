// Several people at once against one real service: one browser for the test file, a fresh
// context per person, every context closed after its test.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import type { TestAccount } from "./accounts";
import { launchBrowser } from "./browser";
import { startService, type RunningService } from "./service";

export interface People {
  readonly service: RunningService;
  /** A new person's page, signed in through the form, with the workspace showing. */
  signIn(account: TestAccount, viewport?: { width: number; height: number }): Promise<Page>;
}

export function usePeople(): People {
  let service: RunningService | undefined;
  let browser: Browser | undefined;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    service = await startService({ webRoot: true });
    browser = await launchBrowser();
  });
  afterEach(async () => {
    await Promise.all(contexts.splice(0).map((c) => c.close()));
  });
  afterAll(async () => {
    await browser?.close();
    await service?.stop();
  });

  return {
    get service() {
      return service!;
    },
    async signIn(account, viewport = { width: 1280, height: 860 }) {
      const context = await browser!.newContext({ locale: "en-US", viewport });
      contexts.push(context);
      const page = await context.newPage();
      await page.goto(service!.origin);
      await page.getByRole("textbox", { name: "Username or email" }).fill(account.username);
      await page.getByLabel("Password").fill(account.password);
      await page.getByRole("button", { name: "Sign in" }).click();
      await page.getByRole("navigation", { name: "Servers" }).waitFor();
      return page;
    },
  };
}
