import type { TextParam } from "./types";

// Parameterised texts never fail on a missing value: a count reads as 0, anything else as
// empty text, so a half-filled notification or toast still reads as a sentence.

const isMissing = (value: TextParam): value is null | undefined => value === null || value === undefined;

export function countParam(value: TextParam): string {
  if (isMissing(value)) return "0";
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "0";
  return value.trim() === "" ? "0" : value;
}

export function textParam(value: TextParam): string {
  if (isMissing(value)) return "";
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
  return value;
}

/** The actor of a notification headline; a blank name reads as the given word for "someone". */
export function actorParam(value: TextParam, someone: string): string {
  const name = textParam(value).trim();
  return name === "" ? someone : name;
}
