import type { AnchorRect } from "../../lib/stores/useUserPopoutStore";

export interface Size {
  width: number;
  height: number;
}

/** Until the card is measured it is taken to be this big. */
export const POPOUT_DEFAULT_SIZE: Size = { width: 340, height: 440 };

const MARGIN = 16;
const GAP = 18;
const LIFT = 24;

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), Math.max(low, high));

/**
 * Where the card goes: a little above the anchor, on its right when it fits there, else on its
 * left, and always inside the window with a margin.
 */
export function placePopout(anchor: AnchorRect, card: Size, window: Size): { top: number; left: number } {
  const top = clamp(anchor.top - LIFT, MARGIN, window.height - card.height - MARGIN);
  const right = anchor.right + GAP;
  const fitsRight = right + card.width <= window.width - MARGIN;
  const left = clamp(fitsRight ? right : anchor.left - card.width - GAP, MARGIN, window.width - card.width - MARGIN);
  return { top, left };
}
