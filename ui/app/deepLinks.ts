/** What one desktop link asks for: a sign-in handoff (optionally with an invite) or an invite. */
export interface DeepLinkTarget {
  handoffCode: string | null;
  inviteCode: string | null;
}

const trimmedOrNull = (value: string | null): string | null => {
  const trimmed = value?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
};

/** Reads a link of the app's own scheme; anything else, or a link that names nothing, yields null. */
export function parseDeepLink(link: string): DeepLinkTarget | null {
  let url: URL;
  try {
    url = new URL(link);
  } catch {
    return null;
  }
  if (url.protocol !== "quorvel:") return null;
  const host = url.hostname.toLowerCase();
  if (host === "auth") {
    const handoffCode = trimmedOrNull(url.searchParams.get("code"));
    const inviteCode = trimmedOrNull(url.searchParams.get("invite"));
    return handoffCode || inviteCode ? { handoffCode, inviteCode } : null;
  }
  if (host === "invite") {
    const inviteCode = trimmedOrNull(url.pathname.replace(/^\/+/, ""));
    return inviteCode ? { handoffCode: null, inviteCode } : null;
  }
  return null;
}

/** The first link of a delivery that asks for something. The host sends a list, or null when it has none. */
export function firstDeepLinkTarget(links: unknown): DeepLinkTarget | null {
  if (!Array.isArray(links)) return null;
  for (const link of links) {
    if (typeof link !== "string") continue;
    const target = parseDeepLink(link);
    if (target) return target;
  }
  return null;
}
