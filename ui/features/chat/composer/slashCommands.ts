import { compareText } from "../../../lib/i18n";
import type { ServerCommand } from "../../../lib/records";

export const SLASH_SUGGESTION_LIMIT = 8;

/** The "/" word being typed at the start of the draft. */
export interface SlashTrigger {
  /** Index of the "/". */
  slashAt: number;
  /** End of the first word (exclusive). */
  wordEnd: number;
  query: string;
}

export interface ParsedCommand {
  name: string;
  args: string;
}

const isBlank = (ch: string | undefined) => ch !== undefined && /\s/u.test(ch);

function firstNonBlank(value: string): number {
  const at = value.search(/\S/u);
  return at;
}

function endOfWord(value: string, from: number): number {
  let at = from;
  while (at < value.length && !isBlank(value[at])) at++;
  return at;
}

/** Whether the draft, after leading blanks, starts with "/". */
export function startsWithSlash(value: string): boolean {
  const at = firstNonBlank(value);
  return at >= 0 && value[at] === "/";
}

/** A slash trigger when the caret lies within the first word, after its "/". */
export function findSlashTrigger(value: string, caret: number): SlashTrigger | null {
  const slashAt = firstNonBlank(value);
  if (slashAt < 0 || value[slashAt] !== "/") return null;
  const wordEnd = endOfWord(value, slashAt + 1);
  if (caret < slashAt + 1 || caret > wordEnd) return null;
  return { slashAt, wordEnd, query: value.slice(slashAt + 1, caret).trim().toLowerCase() };
}

/** Commands for the typed query: names starting with it first, then by name and bot; at most 8. */
export function slashSuggestions(commands: readonly ServerCommand[], query: string): ServerCommand[] {
  const matches =
    query === ""
      ? [...commands]
      : commands.filter(
          (c) =>
            c.name.toLowerCase().includes(query) ||
            c.description.toLowerCase().includes(query) ||
            c.botDisplayName.toLowerCase().includes(query),
        );
  const leads = (c: ServerCommand) => (c.name.toLowerCase().startsWith(query) ? 0 : 1);
  return matches
    .sort((a, b) => leads(a) - leads(b) || compareText(a.name, b.name) || compareText(a.botDisplayName, b.botDisplayName))
    .slice(0, SLASH_SUGGESTION_LIMIT);
}

/** "/roll <sides> [count]": required options in angle brackets, optional ones in square brackets. */
export function commandSyntax(command: ServerCommand): string {
  return [`/${command.name}`, ...command.options.map((o) => (o.required ? `<${o.name}>` : `[${o.name}]`))].join(" ");
}

/** Puts the command's name in place of the first word; the caret goes after the space that follows it. */
export function applySlashCommand(value: string, trigger: SlashTrigger, command: ServerCommand): { value: string; caret: number } {
  const head = value.slice(0, trigger.slashAt + 1) + command.name;
  const rest = value.slice(trigger.wordEnd);
  if (rest === "") return { value: `${head} `, caret: head.length + 1 };
  if (isBlank(rest[0])) return { value: head + rest, caret: head.length + 1 };
  return { value: `${head} ${rest}`, caret: head.length + 1 };
}

/** The draft read as a command: name up to the first white space, lower-cased; null when it is not one. */
export function parseCommand(value: string): ParsedCommand | null {
  const slashAt = firstNonBlank(value);
  if (slashAt < 0 || value[slashAt] !== "/") return null;
  const afterSlash = value.slice(slashAt + 1);
  const wordEnd = endOfWord(afterSlash, 0);
  const name = afterSlash.slice(0, wordEnd).trim().toLowerCase();
  if (name === "") return null;
  return { name, args: afterSlash.slice(wordEnd).trim() };
}

export function exactMatches(commands: readonly ServerCommand[], parsed: ParsedCommand | null): ServerCommand[] {
  if (!parsed) return [];
  return commands.filter((c) => c.name.toLowerCase() === parsed.name);
}

/**
 * The command the draft invokes: the one chosen from the list while the draft still names it,
 * else the only command of that name; none when several bots share the name and none was chosen.
 */
export function resolveCommand(
  commands: readonly ServerCommand[],
  parsed: ParsedCommand | null,
  chosenId: string | null,
): ServerCommand | null {
  if (!parsed) return null;
  const exact = exactMatches(commands, parsed);
  const chosen = chosenId === null ? undefined : exact.find((c) => c.id === chosenId);
  if (chosen) return chosen;
  return exact.length === 1 ? exact[0]! : null;
}

/** Whether a remembered choice still fits the draft; it is forgotten as soon as it does not. */
export function choiceStillFits(commands: readonly ServerCommand[], value: string, chosenId: string | null): boolean {
  if (chosenId === null) return true;
  const parsed = parseCommand(value);
  return parsed !== null && exactMatches(commands, parsed).some((c) => c.id === chosenId);
}
