import { buildInfo } from "../../../lib/build-info";
import type { Language } from "../../../lib/i18n";

const linkForm = /invite\/([^/?#]+)/i;

/**
 * The code in pasted text: a bare code, a deep link (quorvel://invite/CODE) or a web invite
 * link. Surrounding space is ignored; empty text gives the empty string.
 */
export function parseInviteCode(text: string): string {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  return linkForm.exec(trimmed)?.[1] ?? trimmed;
}

/** The shareable web link of an invite, in the interface language. */
export function buildInviteLink(code: string, language: Language, webOrigin: string = buildInfo.webOrigin): string {
  return `${webOrigin.replace(/\/+$/, "")}/${language}/invite/${parseInviteCode(code)}`;
}
