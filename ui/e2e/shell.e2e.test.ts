import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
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

async function signInThroughForm(page: Page, account: TestAccount) {
  await page.getByRole("textbox", { name: "Username or email" }).fill(account.username);
  await page.getByLabel("Password").fill(account.password);
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.getByRole("heading", { name: account.displayName }).waitFor();
}

async function loginThroughApi(origin: string, account: TestAccount): Promise<string> {
  const response = await fetch(`${origin}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ identifier: account.username, password: account.password }),
  });
  if (!response.ok) throw new Error(`login failed: ${response.status}`);
  return ((await response.json()) as { accessToken: string }).accessToken;
}

const toasts = (page: Page) => page.locator(".toast");

describe("app shell in the browser", () => {
  it("switching the platform language re-renders the open view at once", async () => {
    const { page } = session;
    await page.goto(service.origin);
    await page.getByRole("heading", { name: "Return to chat" }).waitFor();
    await page.evaluate(() => {
      Object.defineProperty(navigator, "language", { get: () => "tr-TR", configurable: true });
      Object.defineProperty(navigator, "languages", { get: () => ["tr-TR", "tr"], configurable: true });
      window.dispatchEvent(new Event("languagechange"));
    });
    await page.getByRole("heading", { name: "Sohbete dön" }).waitFor();
    expect(await page.getByRole("heading", { name: "Return to chat" }).count()).toBe(0);
  });

  it("an http link asks before leaving, a javascript: link never does, and the guards swallow reload keys", async () => {
    const { page } = session;
    await page.goto(service.origin);
    await page.getByRole("heading", { name: "Return to chat" }).waitFor();
    // No view that renders links has landed yet: the links are put into the page as a
    // message would carry them; the shell's handling is what is under test.
    await page.evaluate(() => {
      const box = document.createElement("div");
      box.innerHTML = `<a href="javascript:document.title='ran'">script link</a> <a href="https://www.example.org/guide">Guide</a>`;
      document.body.append(box);
    });

    await page.getByText("script link").click();
    expect(await page.getByRole("dialog").count()).toBe(0);
    expect(await page.title()).toBe("Quorvel");

    await page.getByText("Guide").click();
    const dialog = page.getByRole("dialog", { name: "You are leaving Quorvel" });
    await dialog.waitFor();
    expect(await dialog.textContent()).toContain("https://www.example.org/guide");
    expect(await dialog.textContent()).toContain("example.org");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(session.context.pages()).toHaveLength(1);

    const marker = await page.evaluate(() => ((window as unknown as { marker: number }).marker = Math.random()));
    await page.keyboard.press("F5");
    await page.keyboard.press("Control+R");
    expect(await page.evaluate(() => (window as unknown as { marker: number }).marker)).toBe(marker);
  });

  it("a bad handoff code leaves the address, shows an error toast, and the toast goes on its own", async () => {
    const { page } = session;
    await page.goto(`${service.origin}/?code=not-a-real-code`);
    await page.getByRole("heading", { name: "Return to chat" }).waitFor();
    await toasts(page).first().waitFor();
    expect(new URL(page.url()).search).toBe("");
    await toasts(page).first().waitFor({ state: "detached", timeout: 15_000 });
  });

  it("an invite in the address while signed out is removed and joined once after sign-in", async () => {
    const { page } = session;
    const account = newAccount("inv");
    await registerThroughApi(service.origin, account);
    const joins: string[] = [];
    page.on("request", (request) => {
      if (request.method() === "POST" && /\/api\/invites\/[^/]+\/join$/.test(request.url())) joins.push(request.url());
    });

    await page.goto(`${service.origin}/?invite=%20WELCOME42%20`);
    await page.getByRole("heading", { name: "Return to chat" }).waitFor();
    expect(new URL(page.url()).search).toBe("");
    expect(joins).toEqual([]);

    await signInThroughForm(page, account);
    await expect.poll(() => joins.length).toBe(1);
    expect(joins[0]).toBe(`${service.origin}/api/invites/WELCOME42/join`);
    // Without a server behind the code the join fails with a message, never silently.
    await toasts(page).first().waitFor();
    await page.reload();
    await page.getByRole("heading", { name: account.displayName }).waitFor();
    expect(joins).toHaveLength(1);
  });

  it("a real invite in the address is joined once after sign-in and opens its server", async (context) => {
    const { page } = session;
    const owner = newAccount("own");
    const guest = newAccount("gst");
    await registerThroughApi(service.origin, owner);
    await registerThroughApi(service.origin, guest);
    const auth = { Authorization: `Bearer ${await loginThroughApi(service.origin, owner)}`, "Content-Type": "application/json" };
    const created = await fetch(`${service.origin}/api/servers`, { method: "POST", headers: auth, body: JSON.stringify({ name: "Kuzey Atölyesi" }) });
    context.skip(created.status === 404, "the local service has no servers yet");
    const server = (await created.json()) as { id: string };
    const invite = await fetch(`${service.origin}/api/servers/${server.id}/invites`, { method: "POST", headers: auth, body: "{}" });
    const { code } = (await invite.json()) as { code: string };

    await page.goto(`${service.origin}/?invite=${encodeURIComponent(code)}`);
    await page.getByRole("heading", { name: "Return to chat" }).waitFor();
    expect(new URL(page.url()).search).toBe("");
    await signInThroughForm(page, guest);
    await toasts(page).filter({ hasText: "Invite accepted" }).waitFor();
    // The channel panel shows the server that the invite opened.
    await page.getByRole("region", { name: "Kuzey Atölyesi" }).waitFor();
  });

  it("a handoff code in the address signs in without the form", async () => {
    const { page } = session;
    const account = newAccount("hand");
    await registerThroughApi(service.origin, account);
    const token = await loginThroughApi(service.origin, account);
    const created = await fetch(`${service.origin}/api/auth/handoff/create`, {
      method: "POST",
      headers: { Authorization: `Bearer ${token}` },
    });
    const { code } = (await created.json()) as { code: string };
    await page.goto(`${service.origin}/?code=${encodeURIComponent(code)}`);
    await page.getByRole("heading", { name: account.displayName }).waitFor();
    expect(new URL(page.url()).search).toBe("");
  });
});

describe("connection banner", () => {
  let hub: RunningService | undefined;
  let dataDir: string | undefined;

  afterAll(async () => {
    await hub?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("stopping the service while signed in shows Connection lost after the retries, and Reconnect restores it", async (context) => {
    const { page } = session;
    const account = newAccount("net");
    // A data folder of the test's own, so the service can stop and come back with the same accounts.
    dataDir = await mkdtemp(path.join(tmpdir(), "quorvel-shell-"));
    hub = await startService({ webRoot: true, dataDir });
    await registerThroughApi(hub.origin, account);
    const token = await loginThroughApi(hub.origin, account);
    const auth = { Authorization: `Bearer ${token}` };
    const negotiate = await fetch(`${hub.origin}/hubs/chat/negotiate?negotiateVersion=1`, { method: "POST", headers: auth });
    const servers = await fetch(`${hub.origin}/api/servers`, { headers: auth });
    // The banner's live path needs the hub and the server list in the local service.
    context.skip(!negotiate.ok || !servers.ok, "the realtime hub or the server list of the service is not built yet");

    await page.goto(hub.origin);
    await signInThroughForm(page, account);
    const banner = page.getByRole("status").filter({ hasText: /Reconnecting|Connection lost/ });
    await banner.waitFor({ state: "detached", timeout: 30_000 });

    const port = Number(new URL(hub.origin).port);
    await hub.stop();
    hub = undefined;
    await page.getByText("Connection lost").waitFor({ timeout: 60_000 });
    const reconnect = page.getByRole("button", { name: "Reconnect" });
    expect(await reconnect.isEnabled()).toBe(true);

    hub = await startService({ webRoot: true, port, dataDir });
    await reconnect.click();
    await banner.waitFor({ state: "detached", timeout: 30_000 });
  });
});
