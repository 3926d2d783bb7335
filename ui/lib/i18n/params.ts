import type { TextParam } from "./types";

// Parameterised texts never fail on a missing value: a count reads as 0, anything else as
// empty text, so a half-filled notification or toast still reads as a sentence. Values
// that come from the network are not trusted to be of the declared type.

export function textParam(value: TextParam): string {
  if (typeof value === "string") return value;
  if (typeof value === "number") return Number.isFinite(value) ? String(value) : "";
  if (typeof value === "bigint" || typeof value === "boolean") return String(value);
  return "";
}

export function countParam(value: TextParam): string {
  const text = textParam(value);
  return text.trim() === "" ? "0" : text;
}

/** The actor of a notification headline; a blank name reads as the given word for "someone". */
export function actorParam(value: TextParam, someone: string): string {
  const name = textParam(value).trim();
  return name === "" ? someone : name;
}
