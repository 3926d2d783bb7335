import { countParam } from "./params";
import type { Language, TextParam } from "./types";
import { localeTags } from "./language";

const rules = new Map<Language, Intl.PluralRules>();

function pluralRules(language: Language): Intl.PluralRules {
  let rule = rules.get(language);
  if (!rule) {
    rule = new Intl.PluralRules(localeTags[language]);
    rules.set(language, rule);
  }
  return rule;
}

export type PluralForms = Partial<Record<Intl.LDMLPluralRule, string>> & { other: string };

/**
 * A count and the words that follow it, in the form the language's plural rules pick for that
 * count: English says "1 member" but "2 members". Turkish keeps the singular after any number,
 * so its table needs none of this. A missing or non-numeric count reads as 0.
 */
export function counted(language: Language, count: TextParam, forms: PluralForms): string {
  const text = countParam(count);
  const value = Number(text);
  const form = Number.isFinite(value) ? pluralRules(language).select(value) : "other";
  return `${text} ${forms[form] ?? forms.other}`;
}
