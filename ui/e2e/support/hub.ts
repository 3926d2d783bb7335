// A second user beside the browser: signed in through the API and connected to the hub with
// the published SignalR client, in Node.
import { HubConnectionBuilder, LogLevel, type HubConnection, type IHttpConnectionOptions } from "@microsoft/signalr";
import { createHmac } from "node:crypto";
import { readFile } from "node:fs/promises";
import path from "node:path";
import WebSocket from "ws";
import type { TestAccount } from "./accounts";

export interface SignedIn {
  accessToken: string;
  refreshToken: string;
  user: { id: string; username: string; displayName: string };
}

export async function signInThroughApi(origin: string, account: TestAccount): Promise<SignedIn> {
  const response = await fetch(`${origin}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ identifier: account.username, password: account.password }),
  });
  if (!response.ok) throw new Error(`signing in ${account.username} failed: ${response.status} ${await response.text()}`);
  return (await response.json()) as SignedIn;
}

/** A hub connection for `token` (not started). Node has no WebSocket of its own here. */
export function hubConnection(origin: string, token: string | (() => string)): HubConnection {
  // The library takes a WebSocket implementation for Node, though its published type omits it.
  const options: IHttpConnectionOptions & { WebSocket: unknown } = {
    accessTokenFactory: typeof token === "function" ? token : () => token,
    WebSocket,
  };
  return new HubConnectionBuilder()
    .withUrl(`${origin}/hubs/chat`, options)
    .configureLogging(LogLevel.None)
    .build();
}

/**
 * An access token signed with the service's own key (read from its data folder), with any
 * claims: lets a test hold an already expired token without waiting for one to expire.
 */
export async function signedToken(dataDir: string, claims: Record<string, unknown>): Promise<string> {
  const key = Buffer.from((await readFile(path.join(dataDir, "signing-key"), "utf8")).trim(), "base64");
  const encode = (value: unknown) => Buffer.from(JSON.stringify(value)).toString("base64url");
  const unsigned = `${encode({ alg: "HS256", typ: "JWT" })}.${encode(claims)}`;
  return `${unsigned}.${createHmac("sha256", key).update(unsigned).digest("base64url")}`;
}
