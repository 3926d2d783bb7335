import { beforeEach, describe, expect, it } from "vitest";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { command } from "../mentions/testFixtures";
import {
  applySlashCommand,
  commandSyntax,
  findSlashTrigger,
  parseCommand,
  resolveCommand,
  slashSuggestions,
  choiceStillFits,
} from "./slashCommands";

beforeEach(() => useSettingsStore.getState().setLocalePreference("en"));

const rollA = command("cmd-a", "roll", { botDisplayName: "Dicey" });
const rollB = command("cmd-b", "roll", { botDisplayName: "Cubes" });
const poll = command("cmd-p", "poll", { botDisplayName: "Voter", description: "Start a vote" });
const role = command("cmd-r", "role", { botDisplayName: "Roller" });
const echo = command("cmd-e", "echo", { botDisplayName: "Parrot", description: "Repeat text" });

describe("slash trigger", () => {
  it.each([
    ["just the slash", "/", 1, ""],
    ["a partial name", "/Ro", 3, "ro"],
    ["leading blanks", "  /ro", 5, "ro"],
    ["the caret inside the word", "/roll", 3, "ro"],
    ["the caret at the end of the word with arguments after", "/roll 2", 5, "roll"],
  ])("%s", (_name, value, caret, query) => {
    expect(findSlashTrigger(value, caret)?.query).toBe(query);
  });

  it.each([
    ["the caret before the slash", "/roll", 0],
    ["the caret in the arguments", "/roll 2", 7],
    ["a slash that is not first", "a /roll", 7],
    ["no slash", "roll", 4],
  ])("none with %s", (_name, value, caret) => {
    expect(findSlashTrigger(value, caret)).toBeNull();
  });
});

describe("slash suggestions", () => {
  const all = [echo, rollA, poll, rollB, role];

  it.each([
    ["an empty query gives all, by name then bot", "", ["echo/Parrot", "poll/Voter", "role/Roller", "roll/Cubes", "roll/Dicey"]],
    ["names starting with the query lead", "ro", ["role/Roller", "roll/Cubes", "roll/Dicey", "echo/Parrot"]],
    ["a name containing the query follows those starting with it", "ol", ["poll/Voter", "role/Roller", "roll/Cubes", "roll/Dicey"]],
    ["description and bot name count", "vote", ["poll/Voter"]],
    ["bot name matches case-insensitively", "parrot", ["echo/Parrot"]],
    ["nothing matches", "zzz", []],
  ])("%s", (_name, query, expected) => {
    expect(slashSuggestions(all, query).map((c) => `${c.name}/${c.botDisplayName}`)).toEqual(expected);
  });

  it("lists at most 8", () => {
    const many = Array.from({ length: 11 }, (_, i) => command(`c${i}`, `cmd${i}`));
    expect(slashSuggestions(many, "")).toHaveLength(8);
  });
});

describe("syntax and applying", () => {
  it("writes required options in angle and optional ones in square brackets", () => {
    const withOptions = command("x", "roll", {
      options: [
        { name: "sides", required: true },
        { name: "count", required: false },
      ],
    });
    expect(commandSyntax(withOptions)).toBe("/roll <sides> [count]");
    expect(commandSyntax(echo)).toBe("/echo");
  });

  it.each([
    ["the name ends the text: a space is appended", "/ro", 3, "/roll ", 6],
    ["a space already follows: none is added", "/ro 6", 3, "/roll 6", 6],
    ["the caret mid-word replaces the whole word", "/rxyz 6", 2, "/roll 6", 6],
    ["leading blanks are kept", "  /r", 4, "  /roll ", 8],
  ])("%s", (_name, value, caret, next, nextCaret) => {
    const trigger = findSlashTrigger(value, caret)!;
    expect(applySlashCommand(value, trigger, rollA)).toEqual({ value: next, caret: nextCaret });
  });
});

describe("parsing and resolving", () => {
  const all = [rollA, rollB, poll];

  it.each([
    ["a command with arguments", "  /Poll  lunch?  ", { name: "poll", args: "lunch?" }],
    ["a command alone", "/poll", { name: "poll", args: "" }],
    ["a bare slash", "/ hi", null],
    ["ordinary text", "hello /poll", null],
  ])("parses %s", (_name, value, parsed) => {
    expect(parseCommand(value)).toEqual(parsed);
  });

  it.each([
    ["two bots with the same name and no choice: ambiguous", "/roll 6", null, null],
    ["the chosen one of two gives its id", "/roll 6", "cmd-b", "cmd-b"],
    ["a single exact match resolves without a choice", "/poll x", null, "cmd-p"],
    ["a choice naming another command is ignored", "/poll x", "cmd-a", "cmd-p"],
    ["an unknown name is no command (an ordinary message)", "/dance now", null, null],
    ["a partial name is no command", "/rol", null, null],
  ])("%s", (_name, value, chosen, resolved) => {
    expect(resolveCommand(all, parseCommand(value), chosen)?.id ?? null).toBe(resolved);
  });

  it.each([
    ["still names the chosen command", "/roll 3", true],
    ["names another command", "/poll", false],
    ["no longer a command", "roll", false],
  ])("a remembered choice when the draft %s", (_name, value, fits) => {
    expect(choiceStillFits(all, value, "cmd-a")).toBe(fits);
  });
});
