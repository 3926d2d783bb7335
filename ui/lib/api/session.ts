import axios from "axios";
import type { AuthResult } from "../records";
import { currentLanguage } from "../i18n/language";
import { useAuthStore } from "../stores/useAuthStore";
import { clearStoredSession, writeSessionRecords } from "./persistedSession";
import { reloadPage } from "./pageReload";
import { restartRealtime, stopRealtime } from "./realtimeControl";
import { restBaseUrl } from "./origin";
import { isTokenExpiring } from "./tokens";
import { readToken } from "./tokenStore";

/**
 * The refresh goes through a client without the shared interceptors: it carries no bearer
 * token and a failure here can never start another refresh.
 */
export const bareClient = axios.create({ headers: { "Content-Type": "application/json" } });
bareClient.interceptors.request.use((config) => {
  config.headers.set("Accept-Language", currentLanguage());
  return config;
});

let refreshPromise: Promise<AuthResult | null> | null = null;
let restartRealtimeRequested = false;

/** Writes a renewed or new session and marks the user signed in with it. */
export async function storeSession(result: AuthResult): Promise<void> {
  await writeSessionRecords(result.user, result.accessToken, result.refreshToken);
  try {
    useAuthStore.setState({ user: result.user, isAuthenticated: true });
  } catch (error) {
    console.warn("the signed-in user could not be published", error);
  }
}

function isAuthResult(value: unknown): value is AuthResult {
  if (typeof value !== "object" || value === null) return false;
  const r = value as Record<string, unknown>;
  return (
    typeof r.accessToken === "string" &&
    r.accessToken.trim() !== "" &&
    typeof r.refreshToken === "string" &&
    r.refreshToken.trim() !== "" &&
    typeof r.user === "object" &&
    r.user !== null
  );
}

async function runRefresh(release: () => void): Promise<AuthResult | null> {
  try {
    const refreshToken = await readToken("refreshToken");
    if (!refreshToken) return null;
    let result: AuthResult;
    try {
      const response = await bareClient.post<unknown>(`${restBaseUrl}/auth/refresh`, { token: refreshToken });
      if (!isAuthResult(response.data)) throw new Error("the refresh answer carries no session");
      result = response.data;
    } catch (error) {
      restartRealtimeRequested = false;
      // Only the status: the failed request's config holds the refresh token.
      const reason = axios.isAxiosError(error) ? (error.response?.status ?? error.code) : (error as Error)?.message;
      console.warn(`the session could not be renewed (${String(reason)})`);
      return null;
    }
    await storeSession(result);
    // The renewal is complete. Release it before restarting the realtime link: the restart
    // asks for a valid token itself and must not wait on the renewal that waits for it.
    release();
    if (restartRealtimeRequested) {
      restartRealtimeRequested = false;
      await restartRealtime();
    }
    return result;
  } finally {
    release();
  }
}

/**
 * Renews the session with the stored refresh token. Every caller that arrives while a
 * renewal runs shares it, so at most one refresh request is ever outstanding; a caller
 * that joins and asks for a realtime restart still gets it from the running renewal.
 */
export function refreshSession(options: { restartRealtime?: boolean } = {}): Promise<AuthResult | null> {
  if (options.restartRealtime) restartRealtimeRequested = true;
  if (refreshPromise) return refreshPromise;
  const running: Promise<AuthResult | null> = runRefresh(() => {
    if (refreshPromise === running) refreshPromise = null;
  });
  refreshPromise = running;
  return running;
}

export interface ValidTokenOptions {
  forceRefresh?: boolean;
  minValiditySeconds?: number;
  restartRealtime?: boolean;
}

export async function getValidAccessToken(options: ValidTokenOptions = {}): Promise<string | null> {
  const { forceRefresh = false, minValiditySeconds = 60, restartRealtime: restart = false } = options;
  const token = await readToken("accessToken");
  if (!token) return null;
  if (!forceRefresh && !isTokenExpiring(token, minValiditySeconds)) return token;
  const result = await refreshSession({ restartRealtime: restart });
  return result?.accessToken ?? null;
}

/**
 * Ends a session that can no longer be renewed: the realtime link stops, the stored
 * session goes and the page starts over at the sign-in view. The returned promise never
 * settles, so no caller carries on as if the request had an answer.
 */
export function forceSignOut(): Promise<never> {
  void (async () => {
    await stopRealtime();
    await clearStoredSession();
    reloadPage();
  })();
  return new Promise<never>(() => {});
}

export interface AuthorizedFetchOptions {
  minValiditySeconds?: number;
  retryUnauthorized?: boolean;
  restartRealtimeOnRefresh?: boolean;
}

function withBearer(init: RequestInit, token: string): RequestInit {
  const headers = new Headers(init.headers);
  headers.set("Authorization", `Bearer ${token}`);
  headers.set("Accept-Language", currentLanguage());
  return { ...init, headers };
}

/** A plain request with a bearer token; null when no token can be had. Never signs out. */
export async function authorizedFetch(
  url: string,
  init: RequestInit = {},
  options: AuthorizedFetchOptions = {},
): Promise<Response | null> {
  const { minValiditySeconds = 60, retryUnauthorized = true, restartRealtimeOnRefresh = true } = options;
  const token = await getValidAccessToken({ minValiditySeconds });
  if (!token) return null;
  const first = await fetch(url, withBearer(init, token));
  if (first.status !== 401 || !retryUnauthorized) return first;
  const renewed = await getValidAccessToken({
    forceRefresh: true,
    minValiditySeconds: 0,
    restartRealtime: restartRealtimeOnRefresh,
  });
  if (!renewed) return first;
  return fetch(url, withBearer(init, renewed));
}
