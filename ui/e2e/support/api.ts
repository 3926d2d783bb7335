// Fixtures built straight through the service's REST API, for tests whose subject is what
// happens afterwards (a server two people share, a channel already full of messages).
import { registerThroughApi, type TestAccount } from "./accounts";

export interface ApiUser {
  account: TestAccount;
  token: string;
  userId: string;
}

async function request<T>(origin: string, token: string | null, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${origin}/api${path}`, {
    method,
    headers: {
      ...(body === undefined ? {} : { "Content-Type": "application/json" }),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path} failed: ${response.status} ${text}`);
  return (text ? JSON.parse(text) : undefined) as T;
}

/** Registers the account and signs it in; the token is good for the service's token lifetime. */
export async function apiUser(origin: string, account: TestAccount): Promise<ApiUser> {
  await registerThroughApi(origin, account);
  const session = await request<{ accessToken: string; user: { id: string } }>(origin, null, "POST", "/auth/login", {
    identifier: account.username,
    password: account.password,
  });
  return { account, token: session.accessToken, userId: session.user.id };
}

export function apiCall<T = unknown>(origin: string, user: ApiUser, method: string, path: string, body?: unknown): Promise<T> {
  return request<T>(origin, user.token, method, path, body);
}

export interface SharedServer {
  serverId: string;
  channelId: string;
}

/** A server owned by `owner` with one text channel, joined by every guest through an invite. */
export async function sharedServer(origin: string, owner: ApiUser, guests: ApiUser[], names = { server: "Lab", channel: "general" }): Promise<SharedServer> {
  const server = await apiCall<{ id: string }>(origin, owner, "POST", "/servers", { name: names.server });
  const channel = await apiCall<{ id: string }>(origin, owner, "POST", `/servers/${server.id}/channels`, { name: names.channel, type: "text" });
  if (guests.length > 0) {
    const invite = await apiCall<{ code: string }>(origin, owner, "POST", `/servers/${server.id}/invites`, {});
    for (const guest of guests) await apiCall(origin, guest, "POST", `/invites/${encodeURIComponent(invite.code)}/join`);
  }
  return { serverId: server.id, channelId: channel.id };
}

/** Posts messages one after another, oldest first. */
export async function postMessages(origin: string, author: ApiUser, channelId: string, contents: string[]): Promise<void> {
  for (const content of contents) {
    await apiCall(origin, author, "POST", `/channels/${channelId}/messages`, { content, replyToMessageId: null, attachments: [] });
  }
}
