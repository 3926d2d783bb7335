import type { externalLink as source } from "../tr/externalLink";
import type { Translation } from "../types";

export const externalLink: Translation<typeof source> = {
  "externalLink.error.openFailed": "The link could not be opened.",
  "externalLink.modal.kicker": "External link",
  "externalLink.modal.title": "You are leaving Quorvel",
  "externalLink.modal.body": "This link opens in your default browser. Only open links you trust.",
  "externalLink.modal.defaultTitle": "External link",
  "externalLink.modal.open": "Open link",
  "externalLink.modal.opening": "Opening...",
};
