import type { Translate } from "../../../lib/i18n";
import type { Role, ServerMember } from "../../../lib/records";
import { mentionLabel, mentionToken, splitMentionTokens } from "./tokens";

/** One mention in the editor's display text: `start`..`end` (exclusive) covers "@" + label. */
export interface MentionSpan {
  id: string;
  type: "user" | "role";
  label: string;
  start: number;
  end: number;
}

export interface EditorText {
  value: string;
  mentions: MentionSpan[];
}

/** Where a mention being typed starts and what has been typed after its "@". */
export interface MentionTrigger {
  start: number;
  end: number;
  query: string;
}

const byStart = (a: MentionSpan, b: MentionSpan) => a.start - b.start;

/** Stored content -> display text with a span for every token it held. */
export function decodeContent(content: string, members: readonly ServerMember[], roles: readonly Role[], t: Translate): EditorText {
  let value = "";
  const mentions: MentionSpan[] = [];
  for (const piece of splitMentionTokens(content)) {
    if (piece.kind === "text") {
      value += piece.text;
      continue;
    }
    const label = mentionLabel(piece, members, roles, t);
    const start = value.length;
    value += `@${label}`;
    mentions.push({ id: piece.id, type: piece.kind, label, start, end: value.length });
  }
  return { value, mentions };
}

/**
 * Display text -> stored content. Overlapping spans and spans past the end of the text are
 * skipped (their text stays as typed); the label text under a span is not checked.
 */
export function encodeContent(value: string, mentions: readonly MentionSpan[]): string {
  let out = "";
  let copied = 0;
  for (const span of [...mentions].sort(byStart)) {
    if (span.start < copied || span.start < 0 || span.end > value.length || span.end < span.start) continue;
    out += value.slice(copied, span.start) + mentionToken(span.type, span.id);
    copied = span.end;
  }
  return out + value.slice(copied);
}

/**
 * Keeps spans in step with an edit. The changed region is what lies between the longest
 * common prefix and the longest common suffix of the two texts; spans wholly before it stay,
 * spans wholly after it move by the length difference, and spans it touches are dropped, so
 * their text becomes plain text.
 *
 * When the caret after the edit is known it bounds the region: text after the caret was not
 * touched, and inserted text ends at the caret. Without that, typing "@" just before "@Ada"
 * would look like an insertion inside the mention (the two "@"s match) and drop it.
 */
export function trackSpans(
  oldValue: string,
  newValue: string,
  mentions: readonly MentionSpan[],
  caret?: number,
): MentionSpan[] {
  if (oldValue === newValue) return [...mentions];
  const shortest = Math.min(oldValue.length, newValue.length);
  let prefixLimit = shortest;
  let suffixLimit = shortest;
  if (caret !== undefined && caret >= 0 && caret <= newValue.length) {
    prefixLimit = Math.min(prefixLimit, Math.max(0, caret - Math.max(0, newValue.length - oldValue.length)));
    suffixLimit = Math.min(suffixLimit, newValue.length - caret);
  }
  let prefix = 0;
  while (prefix < prefixLimit && oldValue[prefix] === newValue[prefix]) prefix++;
  let suffix = 0;
  const suffixRoom = Math.min(suffixLimit, shortest - prefix);
  while (
    suffix < suffixRoom &&
    oldValue[oldValue.length - 1 - suffix] === newValue[newValue.length - 1 - suffix]
  ) {
    suffix++;
  }
  const changeStart = prefix;
  const oldChangeEnd = oldValue.length - suffix;
  const delta = newValue.length - oldValue.length;
  const kept: MentionSpan[] = [];
  for (const span of mentions) {
    if (span.end <= changeStart) kept.push(span);
    else if (span.start >= oldChangeEnd) kept.push({ ...span, start: span.start + delta, end: span.end + delta });
  }
  return kept.sort(byStart);
}

const TRIGGER = /(?:^|[\s([{])@([^\s@]*)$/u;

/** The mention being typed at the caret: an "@" at the start or after white space or an opening bracket. */
export function findTrigger(value: string, caret: number): MentionTrigger | null {
  if (caret < 0 || caret > value.length) return null;
  const match = TRIGGER.exec(value.slice(0, caret));
  if (!match) return null;
  const query = match[1] ?? "";
  return { start: caret - query.length - 1, end: caret, query };
}

/**
 * Replaces the trigger's text with "@" + label and one space. Spans the replaced range
 * touched go, later spans move, and the new span covers "@" + label without the space.
 */
export function insertMention(
  text: EditorText,
  trigger: MentionTrigger,
  mention: { id: string; type: "user" | "role"; label: string },
): EditorText & { caret: number } {
  const inserted = `@${mention.label} `;
  const value = text.value.slice(0, trigger.start) + inserted + text.value.slice(trigger.end);
  const delta = inserted.length - (trigger.end - trigger.start);
  const mentions: MentionSpan[] = [];
  for (const span of text.mentions) {
    if (span.end <= trigger.start) mentions.push(span);
    else if (span.start >= trigger.end) mentions.push({ ...span, start: span.start + delta, end: span.end + delta });
  }
  mentions.push({ ...mention, start: trigger.start, end: trigger.start + inserted.length - 1 });
  return { value, mentions: mentions.sort(byStart), caret: trigger.start + inserted.length };
}
