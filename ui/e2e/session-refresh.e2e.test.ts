import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newAccount, registerThroughApi } from "./support/accounts";
import { useBrowserPerTest } from "./support/browser";
import { startService, type RunningService } from "./support/service";

const ACCESS_TOKEN_SECONDS = 5;
const USE_FOR_MS = 60_000;

let service: RunningService;
const session = useBrowserPerTest();

beforeAll(async () => {
  service = await startService({ webRoot: true, accessTokenTtlSeconds: ACCESS_TOKEN_SECONDS });
});
afterAll(async () => {
  await service?.stop();
});

describe("silent session renewal", () => {
  it(`keeps a session with ${ACCESS_TOKEN_SECONDS}-second access tokens alive through a minute of use`, async () => {
    const { page } = session;
    const account = newAccount("eve");
    await registerThroughApi(service.origin, account);

    const answers: { path: string; status: number }[] = [];
    page.on("response", (response) => {
      const path = new URL(response.url()).pathname;
      if (path.startsWith("/api/")) answers.push({ path, status: response.status() });
    });

    await page.goto(service.origin);
    await page.getByRole("textbox", { name: "Username or email" }).fill(account.username);
    await page.getByLabel("Password").fill(account.password);
    await page.getByRole("button", { name: "Sign in" }).click();
    const statuses = ["idle", "dnd", "online"];
    const presence = page.locator(".presence-button");
    await presence.waitFor();
    const labels: Record<string, RegExp> = { online: /Çevrim içi/, idle: /Dışarıda/, dnd: /Meşgul/ };
    const item = (status: string) => page.getByRole("menuitemradio", { name: labels[status] });
    const chosen = async () => {
      await presence.click();
      for (const status of statuses) {
        if ((await item(status).getAttribute("aria-checked")) === "true") {
          await page.keyboard.press("Escape");
          return status;
        }
      }
      await page.keyboard.press("Escape");
      return null;
    };

    const started = Date.now();
    let rounds = 0;
    while (Date.now() - started < USE_FOR_MS) {
      // Let the access token the page holds run out, so each use needs a renewed session.
      const expiry = await page.evaluate(() => {
        const payload = (localStorage.getItem("accessToken") ?? "").split(".")[1] ?? "";
        return (JSON.parse(atob(payload.replace(/-/g, "+").replace(/_/g, "/"))) as { exp: number }).exp;
      });
      await page.waitForFunction((exp) => Date.now() / 1000 > exp, expiry, { polling: 200, timeout: 30_000 });

      const status = statuses[rounds % statuses.length]!;
      const patched = page.waitForResponse((r) => r.url().endsWith("/api/users/me") && r.request().method() === "PATCH");
      await presence.click();
      await item(status).click();
      expect((await patched).status()).toBe(200);
      await expect.poll(chosen).toBe(status);
      rounds++;
    }

    const refreshes = answers.filter((a) => a.path === "/api/auth/refresh");
    expect(rounds).toBeGreaterThanOrEqual(USE_FOR_MS / 1000 / (ACCESS_TOKEN_SECONDS + 5));
    expect(refreshes.length).toBeGreaterThanOrEqual(rounds);
    expect(refreshes.every((a) => a.status === 200)).toBe(true);
    expect(answers.filter((a) => a.status === 401)).toEqual([]);

    await page.reload();
    await presence.waitFor();
    expect(await chosen()).toBe(statuses[(rounds - 1) % statuses.length]);
  });
});
