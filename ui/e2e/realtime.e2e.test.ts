// Two signed-in users see each other live: Ada in Chromium, Bob beside her as a Node hub
// client. No view shows typing or member presence yet, so the page's state is read through
// the development build's realtime hook.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import type { HubConnection } from "@microsoft/signalr";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newAccount, registerThroughApi, type TestAccount } from "./support/accounts";
import { useBrowserPerTest } from "./support/browser";
import { hubConnection, signInThroughApi, type SignedIn } from "./support/hub";
import { startService, type RunningService } from "./support/service";

let service: RunningService | undefined;
let dataDir: string;
const session = useBrowserPerTest();
const bobLinks: HubConnection[] = [];

beforeAll(async () => {
  dataDir = await mkdtemp(path.join(tmpdir(), "quorvel-realtime-"));
  service = await startService({ webRoot: true, dataDir });
});
afterAll(async () => {
  await Promise.all(bobLinks.map((link) => link.stop()));
  await service?.stop();
  await rm(dataDir, { recursive: true, force: true });
});

async function call<T>(origin: string, token: string, method: string, route: string, body?: unknown): Promise<T> {
  const response = await fetch(`${origin}/api${route}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${route} failed: ${response.status} ${await response.text()}`);
  return (response.status === 204 ? undefined : await response.json()) as T;
}

/** Ada's server with Bob in it, and its first text channel. */
async function sharedServer(origin: string, ada: SignedIn, bob: SignedIn) {
  const server = await call<{ id: string }>(origin, ada.accessToken, "POST", "/servers", { name: "Live" });
  const channel = await call<{ id: string }>(origin, ada.accessToken, "POST", `/servers/${server.id}/channels`, {
    name: "general",
    type: "text",
  });
  const invite = await call<{ code: string }>(origin, ada.accessToken, "POST", `/servers/${server.id}/invites`, {});
  await call(origin, bob.accessToken, "POST", `/invites/${invite.code}/join`);
  return { serverId: server.id, channelId: channel.id };
}

async function bobJoins(origin: string, bob: SignedIn, serverId: string, channelId: string) {
  const link = hubConnection(origin, bob.accessToken);
  bobLinks.push(link);
  await link.start();
  await link.invoke("JoinServer", serverId);
  await link.invoke("JoinChannel", channelId);
  return link;
}

const live = (page: Page) =>
  page.evaluate(() => {
    const hook = window.__QUORVEL_DEV_REALTIME__;
    return hook ? { ...hook.realtime(), groups: hook.groups() } : null;
  });
const typists = async (page: Page, channelId: string) =>
  ((await live(page))?.typing as Record<string, { userId: string }[]> | undefined)?.[channelId]?.map((e) => e.userId) ?? [];

async function signInThroughForm(page: Page, account: TestAccount) {
  await page.getByRole("textbox", { name: "Username or email" }).fill(account.username);
  await page.getByLabel("Password").fill(account.password);
  await page.getByRole("button", { name: "Sign in" }).click();
  await page.getByRole("heading", { name: account.displayName }).waitFor();
}

describe("live updates between two users", () => {
  it("typing and presence arrive live, and a service restart reconnects and re-joins without a reload", async (context) => {
    const { page } = session;
    const origin = service!.origin;
    const adaAccount = newAccount("ada");
    const bobAccount = newAccount("bob");
    await registerThroughApi(origin, adaAccount);
    await registerThroughApi(origin, bobAccount);
    const ada = await signInThroughApi(origin, adaAccount);
    const bob = await signInThroughApi(origin, bobAccount);
    const { serverId, channelId } = await sharedServer(origin, ada, bob);
    // Members may join a server's group once the servers feature tells the hub who they are.
    const probe = hubConnection(origin, bob.accessToken);
    await probe.start();
    const groupsWired = await probe.invoke("JoinServer", serverId).then(
      () => true,
      () => false,
    );
    await probe.stop();
    context.skip(!groupsWired, "the service does not let server members join their server's group yet");

    await page.goto(origin);
    await signInThroughForm(page, adaAccount);
    await expect.poll(async () => (await live(page))?.status, { timeout: 30_000 }).toBe("connected");
    // The timeline that joins a channel on screen is not built yet: join as it will.
    await page.evaluate(async (id) => {
      await window.__QUORVEL_DEV_REALTIME__!.joinChannel(id);
    }, channelId);
    await expect.poll(async () => (await live(page))?.groups.joinedChannelId).toBe(channelId);
    await expect.poll(async () => (await live(page))?.groups.joinedServerIds, { timeout: 30_000 }).toContain(serverId);

    const link = await bobJoins(origin, bob, serverId, channelId);
    await link.invoke("StartTyping", channelId);
    await expect.poll(() => typists(page, channelId), { timeout: 3_000 }).toEqual([bob.user.id]);
    // Nobody renews it: the entry goes again by itself.
    await expect.poll(() => typists(page, channelId), { timeout: 10_000 }).toEqual([]);

    await call(origin, bob.accessToken, "PATCH", "/users/me", { status: "dnd" });
    await expect
      .poll(() => page.evaluate(([s, u]) => window.__QUORVEL_DEV_REALTIME__!.memberStatus(s!, u!), [serverId, bob.user.id]), {
        timeout: 10_000,
      })
      .toBe("dnd");

    // The service goes away and comes back on the same address with the same data.
    await page.evaluate(() => ((window as unknown as { samePage: boolean }).samePage = true));
    const port = Number(new URL(origin).port);
    await service!.stop();
    service = undefined;
    await expect.poll(async () => (await live(page))?.status, { timeout: 40_000 }).not.toBe("connected");
    service = await startService({ webRoot: true, dataDir, port });
    await expect.poll(async () => (await live(page))?.status, { timeout: 30_000 }).toBe("connected");
    await expect.poll(async () => (await live(page))?.groups.joinedChannelId, { timeout: 30_000 }).toBe(channelId);

    const again = await bobJoins(origin, bob, serverId, channelId);
    await again.invoke("StartTyping", channelId);
    await expect.poll(() => typists(page, channelId), { timeout: 3_000 }).toEqual([bob.user.id]);
    expect(await page.evaluate(() => (window as unknown as { samePage?: boolean }).samePage)).toBe(true);
  });
});
