// Test support: an in-memory transport for the shared REST client and the refresh client.
// Unit tests use it where no service runs; a request no route answers fails the test.
import { AxiosError, AxiosHeaders, type AxiosAdapter, type InternalAxiosRequestConfig } from "axios";
import { onTestFinished } from "vitest";
import { api } from "./client";
import { restBaseUrl } from "./origin";
import { bareClient } from "./session";

export interface SeenRequest {
  method: string;
  path: string;
  authorization: string | null;
  body: unknown;
  params: Record<string, unknown>;
}

export type Reply = { status: number; body?: unknown } | "network-failure";
export type Route = (request: SeenRequest) => Reply | Promise<Reply>;

export interface FakeTransport {
  seen: SeenRequest[];
  unhandled: SeenRequest[];
  count(method: string, path: string): number;
}

function parseBody(data: unknown): unknown {
  if (typeof data !== "string") return data ?? null;
  try {
    return JSON.parse(data);
  } catch {
    return data;
  }
}

export function installFakeTransport(routes: Record<string, Route>): FakeTransport {
  const transport: FakeTransport = {
    seen: [],
    unhandled: [],
    count: (method, path) => transport.seen.filter((r) => r.method === method && r.path === path).length,
  };
  const adapter: AxiosAdapter = async (config: InternalAxiosRequestConfig) => {
    const url = config.url ?? "";
    const absolute = /^https?:/.test(url) ? url : `${config.baseURL ?? ""}${url}`;
    const request: SeenRequest = {
      method: (config.method ?? "get").toUpperCase(),
      path: absolute.startsWith(restBaseUrl) ? absolute.slice(restBaseUrl.length) : absolute,
      authorization: AxiosHeaders.from(config.headers).get("Authorization")?.toString() ?? null,
      body: parseBody(config.data),
      params: { ...(config.params ?? {}) },
    };
    transport.seen.push(request);
    const route = routes[`${request.method} ${request.path}`];
    if (!route) {
      transport.unhandled.push(request);
      throw new Error(`unhandled request ${request.method} ${request.path}`);
    }
    const reply = await route(request);
    if (reply === "network-failure") {
      throw new AxiosError("Network Error", AxiosError.ERR_NETWORK, config, {});
    }
    const response = {
      data: reply.body ?? "",
      status: reply.status,
      statusText: String(reply.status),
      headers: {},
      config,
      request: {},
    };
    if (reply.status >= 200 && reply.status < 300) return response;
    throw new AxiosError(`Request failed with status code ${reply.status}`, AxiosError.ERR_BAD_RESPONSE, config, {}, response);
  };
  api.defaults.adapter = adapter;
  bareClient.defaults.adapter = adapter;
  onTestFinished(() => {
    if (transport.unhandled.length > 0) {
      const list = transport.unhandled.map((r) => `${r.method} ${r.path}`).join(", ");
      throw new Error(`requests no route answered: ${list}`);
    }
  });
  return transport;
}

function base64url(text: string): string {
  return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/** An unsigned token whose payload the client can read; the client never checks signatures. */
export function fakeJwt(claims: Record<string, unknown>): string {
  return `${base64url(JSON.stringify({ alg: "HS256", typ: "JWT" }))}.${base64url(JSON.stringify(claims))}.signature`;
}

export const nowSeconds = () => Math.floor(Date.now() / 1000);
