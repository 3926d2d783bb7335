import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";

/** A press becomes a drag only after the pointer moved this far (straight-line distance). */
export const DRAG_THRESHOLD_PX = 6;

export interface DragView<Item, Target> {
  item: Item;
  x: number;
  y: number;
  target: Target | null;
}

interface PointerDragOptions<Item, Target> {
  /** Added to the document body while a drag runs. */
  bodyClass: string;
  /** The drop target under the pointer, or null. */
  resolveTarget: (x: number, y: number, item: Item) => Target | null;
  onDrop: (item: Item, target: Target) => void;
}

/**
 * Press, move at least 6 pixels, release over a target. Releasing elsewhere, a cancelled
 * pointer, a move with no button held or the window losing focus ends the drag without a drop.
 * The click that follows the release of a drag is swallowed, so a drag never also selects.
 */
export function usePointerDrag<Item, Target>({ bodyClass, resolveTarget, onDrop }: PointerDragOptions<Item, Target>) {
  const [drag, setDrag] = useState<DragView<Item, Target> | null>(null);
  const armed = useRef<{ item: Item; x: number; y: number } | null>(null);
  const dragging = useRef<DragView<Item, Target> | null>(null);
  const options = useRef({ bodyClass, resolveTarget, onDrop });
  options.current = { bodyClass, resolveTarget, onDrop };

  const finish = useCallback(() => {
    armed.current = null;
    if (dragging.current) document.body.classList.remove(options.current.bodyClass);
    dragging.current = null;
    setDrag(null);
  }, []);

  const press = useCallback((event: ReactPointerEvent, item: Item) => {
    if (event.button !== 0) return;
    armed.current = { item, x: event.clientX, y: event.clientY };
  }, []);

  useEffect(() => {
    const swallowNextClick = () => {
      const swallow = (event: MouseEvent) => {
        event.preventDefault();
        event.stopPropagation();
      };
      window.addEventListener("click", swallow, { capture: true, once: true });
      // A release that produces no click must not eat a later one.
      setTimeout(() => window.removeEventListener("click", swallow, { capture: true }), 0);
    };
    const onMove = (event: PointerEvent) => {
      if (!armed.current && !dragging.current) return;
      if (event.buttons === 0) {
        finish();
        return;
      }
      const start = armed.current;
      if (!dragging.current && start) {
        if (Math.hypot(event.clientX - start.x, event.clientY - start.y) < DRAG_THRESHOLD_PX) return;
        document.body.classList.add(options.current.bodyClass);
        dragging.current = { item: start.item, x: event.clientX, y: event.clientY, target: null };
      }
      const current = dragging.current!;
      const next = {
        ...current,
        x: event.clientX,
        y: event.clientY,
        target: options.current.resolveTarget(event.clientX, event.clientY, current.item),
      };
      dragging.current = next;
      setDrag(next);
    };
    const onUp = (event: PointerEvent) => {
      const current = dragging.current;
      if (!current) {
        armed.current = null;
        return;
      }
      const target = options.current.resolveTarget(event.clientX, event.clientY, current.item);
      finish();
      swallowNextClick();
      if (target !== null) options.current.onDrop(current.item, target);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("pointercancel", finish);
    window.addEventListener("blur", finish);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("pointercancel", finish);
      window.removeEventListener("blur", finish);
      if (dragging.current) document.body.classList.remove(options.current.bodyClass);
    };
  }, [finish]);

  return { drag, press, cancel: finish };
}

/** The nearest element under a point that carries `data-drop`, read with `parse`. */
export function dropUnder<Target>(x: number, y: number, parse: (element: HTMLElement) => Target | null): Target | null {
  const elements = typeof document.elementsFromPoint === "function" ? document.elementsFromPoint(x, y) : [];
  for (const element of elements) {
    const carrier = (element as HTMLElement).closest<HTMLElement>("[data-drop]");
    if (!carrier) continue;
    const target = parse(carrier);
    if (target !== null) return target;
  }
  return null;
}
