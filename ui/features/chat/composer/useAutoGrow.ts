import { useLayoutEffect, type RefObject } from "react";

/** Lets a text area grow with its text up to `maxHeight` pixels, then scroll. */
export function useAutoGrow(ref: RefObject<HTMLTextAreaElement | null>, value: string, maxHeight: number): void {
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    area.style.height = "auto";
    if (area.scrollHeight > 0) area.style.height = `${Math.min(area.scrollHeight, maxHeight)}px`;
  }, [ref, value, maxHeight]);
}
