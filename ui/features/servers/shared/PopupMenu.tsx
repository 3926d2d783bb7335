import { createPortal } from "react-dom";
import { useEffect, useRef, type ReactNode } from "react";

export interface MenuEntry {
  key: string;
  label: ReactNode;
  onSelect?: () => void;
  disabled?: boolean;
  danger?: boolean;
  separator?: boolean;
}

interface PopupMenuProps {
  position: { left: number; top: number };
  entries: MenuEntry[];
  label: string;
  onClose: () => void;
}

/**
 * A menu at a fixed place. Any press outside it, a resize, a scroll, the window losing focus or
 * Escape closes it.
 */
export function PopupMenu({ position, entries, label, onClose }: PopupMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    ref.current?.querySelector<HTMLElement>("[role=menuitem]:not([disabled])")?.focus();
    const close = () => closeRef.current();
    const onPress = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    const onScroll = (event: Event) => {
      if (!ref.current?.contains(event.target as Node)) close();
    };
    document.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey);
    window.addEventListener("resize", close);
    window.addEventListener("blur", close);
    document.addEventListener("scroll", onScroll, true);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("resize", close);
      window.removeEventListener("blur", close);
      document.removeEventListener("scroll", onScroll, true);
    };
  }, []);

  return createPortal(
    <div ref={ref} className="popup-menu" role="menu" aria-label={label} style={{ left: position.left, top: position.top }}>
      {entries.map((entry) =>
        entry.separator ? (
          <div key={entry.key} className="popup-menu-separator" role="separator" />
        ) : (
          <button
            key={entry.key}
            type="button"
            role="menuitem"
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
    </div>,
    document.body,
  );
}
