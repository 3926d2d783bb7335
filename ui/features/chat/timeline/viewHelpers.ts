import type { AnchorRect } from "../../../lib/stores/useUserPopoutStore";

export function anchorOf(element: Element): AnchorRect {
  const r = element.getBoundingClientRect();
  return { top: r.top, left: r.left, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
}

/** A failure in one line for the log (request errors carry their whole configuration). */
export function reason(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
