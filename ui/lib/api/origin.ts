import { buildInfo } from "../build-info";

declare global {
  interface Window {
    /** Set by the desktop host before the page loads when it runs against another service. */
    __QUORVEL_RUNTIME__?: { apiOrigin?: string };
  }
}

export interface OriginContext {
  runtimeApiOrigin?: string | undefined;
  pageProtocol: string;
  pageOrigin: string;
  buildApiOrigin: string;
  buildWebOrigin: string;
}

const withoutTrailingSlash = (origin: string) => origin.replace(/\/+$/, "");

/**
 * Where the service's API lives. Inside the desktop host the page comes from the app's own
 * scheme, so the build's API origin applies. In a browser the page is either the service's
 * public site (build web origin: use the build API origin) or served by the service itself
 * (a local service on any port: the page's own origin is the API).
 */
export function resolveApiOrigin(ctx: OriginContext): string {
  const injected = ctx.runtimeApiOrigin?.trim();
  if (injected) return withoutTrailingSlash(injected);
  if (ctx.pageProtocol === "quorvel-app:") return withoutTrailingSlash(ctx.buildApiOrigin);
  if (ctx.pageOrigin === withoutTrailingSlash(ctx.buildWebOrigin)) return withoutTrailingSlash(ctx.buildApiOrigin);
  return withoutTrailingSlash(ctx.pageOrigin);
}

export function currentApiOrigin(): string {
  const hasWindow = typeof window !== "undefined";
  return resolveApiOrigin({
    runtimeApiOrigin: hasWindow ? window.__QUORVEL_RUNTIME__?.apiOrigin : undefined,
    pageProtocol: hasWindow ? window.location.protocol : "",
    pageOrigin: hasWindow ? window.location.origin : buildInfo.apiOrigin,
    buildApiOrigin: buildInfo.apiOrigin,
    buildWebOrigin: buildInfo.webOrigin,
  });
}

export const apiOrigin = currentApiOrigin();
export const restBaseUrl = `${apiOrigin}/api`;
export const hubUrl = `${apiOrigin}/hubs/chat`;
