// Several people at once against one real service: one browser for the test file, a fresh
// context per person, every context closed after its test.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import { loadLanguage, localeTags, translateIn, type Language } from "../../lib/i18n";
import type { TestAccount } from "./accounts";
import { launchBrowser } from "./browser";
import { startService, type RunningService } from "./service";

export interface People {
  readonly service: RunningService;
  /** A new page at the sign-in screen, in its own context. */
  open(viewport?: { width: number; height: number }, language?: Language): Promise<Page>;
  /** A new person's page, signed in through the form, with the workspace showing (English unless told). */
  signIn(account: TestAccount, viewport?: { width: number; height: number }, language?: Language): Promise<Page>;
}

export function usePeople(): People {
  let service: RunningService | undefined;
  let browser: Browser | undefined;
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    await loadLanguage("en");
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
    async open(viewport = { width: 1280, height: 860 }, language = "en") {
      const context = await browser!.newContext({ locale: localeTags[language], viewport });
      contexts.push(context);
      const page = await context.newPage();
      await page.goto(service!.origin);
      return page;
    },
    async signIn(account, viewport = { width: 1280, height: 860 }, language = "en") {
      const t = translateIn(language);
      const page = await this.open(viewport, language);
      await page.getByRole("textbox", { name: t("login.field.identifier") }).fill(account.username);
      await page.getByLabel(t("login.field.password")).fill(account.password);
      await page.getByRole("button", { name: t("login.submit.login") }).click();
      await page.getByRole("navigation", { name: t("serverSidebar.dockLabel") }).waitFor();
      return page;
    },
  };
}
