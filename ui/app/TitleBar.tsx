import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from "react";
import { hostInvoke, isDesktopHost } from "../lib/bridge";
import { BrandMark } from "../lib/ui/BrandMark";
import "./TitleBar.css";

/** Moving this far with the button held turns a press into a window drag. */
export const DRAG_THRESHOLD_PX = 4;

function windowCommand(command: string): Promise<unknown> {
  return hostInvoke(`plugin:window|${command}`).catch((error: unknown) => {
    console.warn(`[app] window request ${command} failed`, error);
    return null;
  });
}

/** Follows the window's maximised state through its resize events (the desktop app only). */
function useMaximized(insideHost: boolean): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    if (!insideHost) return;
    let live = true;
    const read = () => {
      void windowCommand("is_maximized").then((value) => {
        if (live && typeof value === "boolean") setMaximized(value);
      });
    };
    read();
    window.addEventListener("resize", read);
    return () => {
      live = false;
      window.removeEventListener("resize", read);
    };
  }, [insideHost]);
  return maximized;
}

/**
 * The window has no system frame: this bar carries the brand, the area that drags the
 * window and, in the desktop app, the window buttons.
 */
export function TitleBar() {
  const insideHost = isDesktopHost();
  const maximized = useMaximized(insideHost);
  const pressed = useRef<{ x: number; y: number } | null>(null);

  const onPointerDown = (event: ReactPointerEvent) => {
    pressed.current = event.button === 0 ? { x: event.clientX, y: event.clientY } : null;
  };
  const onPointerMove = (event: ReactPointerEvent) => {
    const start = pressed.current;
    if (!start || !insideHost) return;
    if ((event.buttons & 1) === 0) {
      pressed.current = null;
      return;
    }
    if (Math.abs(event.clientX - start.x) >= DRAG_THRESHOLD_PX || Math.abs(event.clientY - start.y) >= DRAG_THRESHOLD_PX) {
      pressed.current = null;
      void windowCommand("start_dragging");
    }
  };
  const onPointerUp = () => {
    pressed.current = null;
  };
  const onDoubleClick = (event: ReactMouseEvent) => {
    if (!insideHost || event.button !== 0) return;
    pressed.current = null;
    void windowCommand("toggle_maximize");
  };
  const dragHandlers = { onPointerDown, onPointerMove, onPointerUp, onDoubleClick };

  return (
    <header className="title-bar">
      <div className="title-bar-brand" {...dragHandlers}>
        <BrandMark size={18} />
        <span className="title-bar-name">Quorvel</span>
      </div>
      <div className="title-bar-drag" data-testid="title-bar-drag" {...dragHandlers} />
      {insideHost && (
        <div className="title-bar-buttons">
          <button type="button" className="window-button" aria-label="Küçült" title="Küçült" onClick={() => void windowCommand("minimize")}>
            <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M1 5h8" /></svg>
          </button>
          <button
            type="button"
            className="window-button"
            aria-label={maximized ? "Eski boyuta getir" : "Büyüt"}
            title={maximized ? "Eski boyuta getir" : "Büyüt"}
            onClick={() => void windowCommand("toggle_maximize")}
          >
            <svg viewBox="0 0 10 10" aria-hidden="true">
              {maximized ? <path d="M3 1h6v6M1 3h6v6H1z" /> : <path d="M1 1h8v8H1z" />}
            </svg>
          </button>
          <button type="button" className="window-button is-close" aria-label="Kapat" title="Kapat" onClick={() => void windowCommand("close")}>
            <svg viewBox="0 0 10 10" aria-hidden="true"><path d="M1 1l8 8M9 1l-8 8" /></svg>
          </button>
        </div>
      )}
    </header>
  );
}
