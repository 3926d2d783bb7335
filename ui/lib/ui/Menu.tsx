import { useEffect, useRef, type KeyboardEvent, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import "./Menu.css";

export interface MenuEntry {
  key: string;
  label: ReactNode;
  onSelect?: () => void;
  disabled?: boolean;
  danger?: boolean;
  separator?: boolean;
  /** A choice among several: the entry shows as a radio item, checked or not. */
  checked?: boolean;
}

export interface MenuProps {
  entries: MenuEntry[];
  label: string;
  onClose: () => void;
  /** A menu at a fixed place on the page (a context menu); without it the menu sits where its parent puts it. */
  position?: { left: number; top: number };
  /** The button that opened the menu: pressing it is not a press outside. */
  anchor?: RefObject<HTMLElement | null>;
  className?: string;
}

const items = (menu: HTMLElement | null) => [...(menu?.querySelectorAll<HTMLElement>("[role^=menuitem]:not([disabled])") ?? [])];

/**
 * A menu of actions. Focus starts on the first item and the arrow keys, Home and End move it;
 * Escape or Tab, a press outside, a resize, a scroll outside or the window losing focus close
 * it, and focus goes back to where it was when the menu opened.
 */
export function Menu({ entries, label, onClose, position, anchor, className }: MenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  });

  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const menu = ref.current;
    items(menu)[0]?.focus();
    const close = () => closeRef.current();
    const outside = (target: EventTarget | null) =>
      target instanceof Node && !menu?.contains(target) && !anchor?.current?.contains(target);
    const onPress = (event: PointerEvent) => {
      if (outside(event.target)) close();
    };
    const onScroll = (event: Event) => {
      if (outside(event.target)) close();
    };
    document.addEventListener("pointerdown", onPress, true);
    window.addEventListener("resize", close);
    window.addEventListener("blur", close);
    document.addEventListener("scroll", onScroll, true);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("resize", close);
      window.removeEventListener("blur", close);
      document.removeEventListener("scroll", onScroll, true);
      // Back to the opener, unless the user has moved on to something else meanwhile.
      if (opener?.isConnected && (document.activeElement === document.body || menu?.contains(document.activeElement))) opener.focus();
    };
  }, [anchor]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const list = items(ref.current);
    const at = list.indexOf(document.activeElement as HTMLElement);
    const move = (index: number) => {
      event.preventDefault();
      list[(index + list.length) % list.length]?.focus();
    };
    if (event.key === "ArrowDown") move(at + 1);
    else if (event.key === "ArrowUp") move(at < 0 ? -1 : at - 1);
    else if (event.key === "Home") move(0);
    else if (event.key === "End") move(-1);
    else if (event.key === "Escape" || event.key === "Tab") {
      if (event.key === "Escape") event.preventDefault();
      event.stopPropagation();
      onClose();
    }
  };

  const menu = (
    <div
      ref={ref}
      className={className ? `popup-menu ${className}` : "popup-menu"}
      role="menu"
      aria-label={label}
      style={position ? { position: "fixed", left: position.left, top: position.top } : undefined}
      onKeyDown={onKeyDown}
    >
      {entries.map((entry) =>
        entry.separator ? (
          <div key={entry.key} className="popup-menu-separator" role="separator" />
        ) : (
          <button
            key={entry.key}
            type="button"
            role={entry.checked === undefined ? "menuitem" : "menuitemradio"}
            aria-checked={entry.checked}
            tabIndex={-1}
            className={entry.danger ? "popup-menu-item is-danger" : "popup-menu-item"}
            disabled={entry.disabled}
            onClick={() => {
              onClose();
              entry.onSelect?.();
            }}
          >
            {entry.label}
          </button>
        ),
      )}
    </div>
  );
  return position ? createPortal(menu, document.body) : menu;
}
