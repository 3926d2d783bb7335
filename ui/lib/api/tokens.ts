/** The `exp` claim (seconds since the epoch) of a JWT, or null when it cannot be read. */
export function readTokenExpiry(token: string | null | undefined): number | null {
  if (typeof token !== "string") return null;
  const payload = token.split(".")[1];
  if (!payload) return null;
  let base64 = payload.replace(/-/g, "+").replace(/_/g, "/");
  while (base64.length % 4 !== 0) base64 += "=";
  try {
    const binary = atob(base64);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const claims: unknown = JSON.parse(new TextDecoder().decode(bytes));
    if (typeof claims !== "object" || claims === null) return null;
    const exp = (claims as { exp?: unknown }).exp;
    return typeof exp === "number" && Number.isFinite(exp) ? exp : null;
  } catch {
    return null;
  }
}

/** True when the token expires within `seconds`; a token without a readable expiry never expires. */
export function isTokenExpiring(token: string | null | undefined, seconds = 60, nowMs: number = Date.now()): boolean {
  const exp = readTokenExpiry(token);
  if (exp === null) return false;
  return exp - Math.floor(nowMs / 1000) <= seconds;
}
