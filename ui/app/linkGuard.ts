import { describeExternalLink, openExternalLink } from "../lib/links/externalLinks";

// The app's page never navigates away from itself. A plain link anywhere in the app that
// points elsewhere goes through the leave-the-app confirmation; a link of any other scheme
// ("javascript:", "file:", ...) does nothing at all.

function anchorOf(target: EventTarget | null): HTMLAnchorElement | null {
  if (!(target instanceof Element)) return null;
  const anchor = target.closest("a[href]");
  return anchor instanceof HTMLAnchorElement ? anchor : null;
}

// Compared by scheme and host: the desktop app's own scheme has no web origin to compare.
function isInAppAddress(url: URL): boolean {
  return url.protocol === window.location.protocol && url.host === window.location.host;
}

function onActivate(event: MouseEvent): void {
  if (event.defaultPrevented || (event.type === "auxclick" && event.button !== 1)) return;
  const anchor = anchorOf(event.target);
  if (!anchor) return;
  const href = anchor.getAttribute("href") ?? "";
  let url: URL;
  try {
    url = new URL(href, window.location.href);
  } catch {
    event.preventDefault();
    return;
  }
  if (href.startsWith("#") || isInAppAddress(url)) return;
  event.preventDefault();
  if (describeExternalLink(url.href)) openExternalLink(url.href, anchor.title || anchor.textContent);
}

let installed = false;

export function installLinkGuard(target: Document = document): () => void {
  if (installed) return () => {};
  installed = true;
  target.addEventListener("click", onActivate);
  target.addEventListener("auxclick", onActivate);
  return () => {
    target.removeEventListener("click", onActivate);
    target.removeEventListener("auxclick", onActivate);
    installed = false;
  };
}
