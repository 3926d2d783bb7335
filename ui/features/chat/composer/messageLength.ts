import limits from "../../../../contract/limits.json";

/** The most a message may hold: the service refuses longer content as invalid. */
export const MESSAGE_MAX_CODE_POINTS: number = limits.messageMaxCodePoints;


/** Code points, as the service counts: an emoji outside the basic plane is one, not two. */
export function codePointCount(text: string): number {
  let count = 0;
  for (const _ of text) count += 1;
  return count;
}

export interface MessageLength {
  /** Code points left before the bound; negative once over it. */
  remaining: number;
  over: boolean;
  /** Whether the draft is near enough to the bound for the counter to show. */
  near: boolean;
}

/** How a draft's stored text (mentions as tokens, trimmed as sent) stands against the bound. */
export function messageLength(storedText: string, max: number = MESSAGE_MAX_CODE_POINTS): MessageLength {
  const remaining = max - codePointCount(storedText.trim());
  return { remaining, over: remaining < 0, near: remaining <= Math.ceil(max / 10) };
}
