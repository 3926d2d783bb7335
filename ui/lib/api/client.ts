import axios, { AxiosHeaders, type AxiosError, type InternalAxiosRequestConfig } from "axios";
import { currentLanguage } from "../i18n/language";
import { clearStoredSession } from "./persistedSession";
import { reloadPage } from "./pageReload";
import { stopRealtime } from "./realtimeControl";
import { restBaseUrl } from "./origin";
import { forceSignOut, getValidAccessToken, refreshSession } from "./session";
import { readToken } from "./tokenStore";

declare module "axios" {
  interface InternalAxiosRequestConfig {
    /** set on the one repeat a request gets after a 401 */
    _retry?: boolean;
    /** a session was stored when the request went out, even if its token could not be renewed */
    _sessionHeld?: boolean;
  }
}

/** The one client every REST call goes through. No time-out: a request waits as long as the transport does. */
export const api = axios.create({
  baseURL: restBaseUrl,
  headers: { "Content-Type": "application/json" },
});

const REQUEST_MIN_VALIDITY_SECONDS = 45;
const PLATFORM_RESTRICTION_MARKERS = ["platform genelinde", "platform-wide"];

api.interceptors.request.use(async (config) => {
  // The service writes its own texts (agreements, names it gives new things) in this language.
  config.headers.set("Accept-Language", currentLanguage());
  // The repeat after a 401 already carries the renewed token.
  if (config._retry && config.headers.has("Authorization")) return config;
  const token = await getValidAccessToken({ minValiditySeconds: REQUEST_MIN_VALIDITY_SECONDS });
  if (token) {
    config.headers.set("Authorization", `Bearer ${token}`);
    config._sessionHeld = true;
  } else {
    config._sessionHeld = (await readToken("accessToken")) !== null;
  }
  return config;
});

/** A 403 whose message says the account is restricted across the platform. */
export function isPlatformRestriction(error: AxiosError): boolean {
  if (error.response?.status !== 403) return false;
  const body = error.response.data;
  const message = typeof body === "object" && body !== null ? (body as { message?: unknown }).message : undefined;
  return typeof message === "string" && PLATFORM_RESTRICTION_MARKERS.some((marker) => message.includes(marker));
}

/**
 * Only a request that went out while a session was stored can find that session expired or
 * revoked.
 * Sign-in, registration and the handoff exchange go out without one; their 401 or 403
 * answers belong to the form that sent them, not to a session that does not exist.
 */
function carriedSession(config: InternalAxiosRequestConfig | undefined): boolean {
  return !!config && (config._sessionHeld === true || AxiosHeaders.from(config.headers).has("Authorization"));
}

api.interceptors.response.use(undefined, async (error: unknown) => {
  if (!axios.isAxiosError(error)) throw error;
  const config = error.config as InternalAxiosRequestConfig | undefined;
  if (!config || !carriedSession(config)) throw error;
  const status = error.response?.status;

  if (status === 401 && !config._retry && !(config.url ?? "").includes("/auth/refresh")) {
    config._retry = true;
    const renewed = await refreshSession({ restartRealtime: true });
    if (!renewed) return forceSignOut();
    const headers = AxiosHeaders.from(config.headers);
    headers.set("Authorization", `Bearer ${renewed.accessToken}`);
    return api.request({ ...config, headers });
  }

  if (isPlatformRestriction(error)) {
    await stopRealtime();
    await clearStoredSession();
    reloadPage();
  }
  throw error;
});
