import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newAccount, registerThroughApi, type TestAccount } from "./support/accounts";
import { useBrowserPerTest } from "./support/browser";
import { startService, type RunningService } from "./support/service";

let service: RunningService;
const session = useBrowserPerTest();

beforeAll(async () => {
  service = await startService({ webRoot: true });
});
afterAll(async () => {
  await service?.stop();
});

async function openRegistration(page: Page) {
  await page.goto(service.origin);
  await page.getByRole("button", { name: "Register" }).click();
  await expect.poll(() => page.getByRole("checkbox").count()).toBeGreaterThan(0);
}

async function fillRegistration(page: Page, account: TestAccount) {
  await page.getByRole("textbox", { name: /^Username/ }).fill(account.username);
  await page.getByRole("textbox", { name: "Display name" }).fill(account.displayName);
  await page.getByRole("textbox", { name: "Email" }).fill(account.email);
  await page.getByLabel("Password").fill(account.password);
}

const signedInAs = (page: Page, account: TestAccount) =>
  page.getByRole("heading", { name: account.displayName }).waitFor();
const signInViewShown = (page: Page) => page.getByRole("heading", { name: "Return to chat" }).waitFor();

describe("session in the browser", () => {
  it("a new user registers, stays signed in over a reload, signs out and signs in by e-mail", async () => {
    const { page } = session;
    const account = newAccount("ada");
    await openRegistration(page);
    await fillRegistration(page, account);
    for (const box of await page.getByRole("checkbox").all()) await box.check();
    await page.getByRole("button", { name: "Create account" }).click();
    await signedInAs(page, account);

    await page.reload();
    await signedInAs(page, account);

    await page.getByRole("button", { name: "Çıkış yap" }).click();
    await signInViewShown(page);
    expect(await page.evaluate(() => [localStorage.getItem("accessToken"), localStorage.getItem("user")])).toEqual([null, null]);

    await page.getByRole("textbox", { name: "Username or email" }).fill(account.email);
    await page.getByLabel("Password").fill(account.password);
    await page.getByRole("button", { name: "Sign in" }).click();
    await signedInAs(page, account);
  });

  it("a wrong password is refused with the service's message and nothing is stored", async () => {
    const { page } = session;
    const account = newAccount("bo");
    await registerThroughApi(service.origin, account);
    await page.goto(service.origin);
    await page.getByRole("textbox", { name: "Username or email" }).fill(account.username);
    await page.getByLabel("Password").fill("not the password");
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByRole("alert").filter({ hasText: "The username or password is incorrect." }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("accessToken"))).toBeNull();
  });

  it("registration with an agreement unticked sends nothing and asks for acceptance", async () => {
    const { page } = session;
    const registrations: string[] = [];
    page.on("request", (request) => {
      if (request.url().endsWith("/api/auth/register")) registrations.push(request.method());
    });
    await openRegistration(page);
    await fillRegistration(page, newAccount("cy"));
    await page.getByRole("checkbox").first().check();
    await page.getByRole("button", { name: "Create account" }).click();
    await page
      .getByRole("alert")
      .filter({ hasText: "You must accept every current agreement to complete registration." })
      .waitFor();
    expect(registrations).toEqual([]);
  });

  it("an account restricted across the platform is signed out at its next request", async () => {
    const { page } = session;
    const account = newAccount("dan");
    await registerThroughApi(service.origin, account);
    // The live connection would sign the account out by itself the moment it is restricted;
    // it is kept away here so that the request path is what this test exercises.
    await page.route("**/hubs/**", (route) => route.abort());
    await page.goto(service.origin);
    await page.getByRole("textbox", { name: "Username or email" }).fill(account.username);
    await page.getByLabel("Password").fill(account.password);
    await page.getByRole("button", { name: "Sign in" }).click();
    await signedInAs(page, account);
    // The workspace loads its lists right after sign-in; any of them would be the "next
    // request" too, so the restriction comes once they are answered and the view is quiet.
    await page.waitForLoadState("networkidle");

    await service.restrictAccount(account.username, "spam");
    const refused = page.waitForResponse((r) => r.url().endsWith("/api/users/me") && r.request().method() === "PATCH");
    await page.locator(".presence-button").click();
    await page.getByRole("menuitemradio", { name: /Meşgul/ }).click();
    expect((await refused).status()).toBe(403);
    await signInViewShown(page);
    expect(
      await page.evaluate(() => ["accessToken", "refreshToken", "user"].map((key) => localStorage.getItem(key))),
    ).toEqual([null, null, null]);

    await page.getByRole("textbox", { name: "Username or email" }).fill(account.username);
    await page.getByLabel("Password").fill(account.password);
    await page.getByRole("button", { name: "Sign in" }).click();
    await page.getByRole("alert").filter({ hasText: "This account is restricted across the platform." }).waitFor();
  });
});
