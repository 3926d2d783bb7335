import { hostInvoke, isDesktopHost } from "../bridge";
import { useExternalLinkStore, type PendingLink } from "../stores/useExternalLinkStore";

const WEB_PROTOCOLS = new Set(["http:", "https:"]);

/** The confirmation's record of a web link, or null for anything that is not http or https. */
export function describeExternalLink(url: string, title: string | null = null): PendingLink | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (!WEB_PROTOCOLS.has(parsed.protocol)) return null;
  const host = parsed.hostname.replace(/^www\./i, "");
  const trimmedTitle = title?.trim() ?? "";
  return { url, title: trimmedTitle === "" ? null : trimmedTitle, host: host === "" ? null : host };
}

/**
 * Every link in the app goes through here: the user confirms before leaving for the browser.
 * Other schemes ("javascript:", "file:", ...) never reach the dialog.
 */
export function openExternalLink(url: string, title: string | null = null): boolean {
  const link = describeExternalLink(url, title);
  if (!link) return false;
  useExternalLinkStore.getState().requestLinkOpen(link);
  return true;
}

/**
 * Opens a confirmed link: in the desktop app the system browser takes it; in a browser a new
 * tab that cannot reach back into this page. Rejects with the reason when nothing opened.
 */
export async function openInBrowser(url: string): Promise<void> {
  if (!describeExternalLink(url)) throw new Error("Yalnızca http veya https bağlantıları açılabilir.");
  if (isDesktopHost()) {
    await hostInvoke("open_external_url", { url });
    return;
  }
  // Opened blank first so a blocked tab shows as null (a window opened with "noopener"
  // always returns null), then cut from this page before it loads the link.
  const tab = window.open("about:blank", "_blank");
  if (!tab) throw new Error("Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.");
  tab.opener = null;
  tab.location.replace(url);
}
