import type { Translate } from "../../i18n";
import type { TypingEntry } from "../../records";

/** What the typing line says for a scope's entries, in list order; empty when nobody types. */
export function typingText(entries: readonly TypingEntry[], t: Translate): string {
  const [first, second] = entries;
  if (!first) return "";
  if (!second) return t("typing.one", { name: first.displayName });
  if (entries.length === 2) return t("typing.two", { first: first.displayName, second: second.displayName });
  return t("typing.many", { count: entries.length });
}
