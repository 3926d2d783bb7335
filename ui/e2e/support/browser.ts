// Debian's Chromium driven through playwright-core: nothing is downloaded, and each test
// gets a fresh context (its own storage), so no session leaks from one test to the next.
import { chromium, type Browser, type BrowserContext, type BrowserContextOptions, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";

export const chromiumPath = process.env.QUORVEL_CHROMIUM ?? "/usr/bin/chromium";

/**
 * Flags for pages that join voice rooms: fake capture devices (a steady tone) with consent
 * given, sound that plays without a gesture, and WebRTC over loopback.
 */
export const voiceBrowserArgs = [
  "--use-fake-ui-for-media-stream",
  "--use-fake-device-for-media-stream",
  "--autoplay-policy=no-user-gesture-required",
  "--allow-loopback-in-peer-connection",
];

export function launchBrowser(extraArgs: readonly string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...extraArgs,
    ],
  });
}

export interface BrowserSession {
  readonly browser: Browser;
  readonly context: BrowserContext;
  readonly page: Page;
}

/**
 * One browser for the test file and a fresh context with one page per test (English
 * platform language unless told otherwise). Anything the page prints to its console is
 * kept so a failing test can show it.
 */
export function useBrowserPerTest(
  contextOptions: BrowserContextOptions = { locale: "en-US" },
): BrowserSession & { consoleLines(): string[] } {
  let browser: Browser | undefined;
  let context: BrowserContext | undefined;
  let page: Page | undefined;
  let lines: string[] = [];

  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });
  beforeEach(async () => {
    context = await browser!.newContext(contextOptions);
    page = await context.newPage();
    lines = [];
    page.on("console", (message) => lines.push(`${message.type()}: ${message.text()}`));
    page.on("pageerror", (error) => lines.push(`pageerror: ${error.message}`));
  });
  afterEach(async () => {
    await context?.close();
  });

  return {
    get browser() {
      return browser!;
    },
    get context() {
      return context!;
    },
    get page() {
      return page!;
    },
    consoleLines: () => lines,
  };
}
