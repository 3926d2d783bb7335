import { createPortal } from "react-dom";
import { useEffect, useId, useRef, type ReactNode } from "react";
import { useI18n } from "../../../lib/i18n";

interface ModalProps {
  title: ReactNode;
  kicker?: ReactNode;
  body?: ReactNode;
  /** Closing (Escape, a click beside the dialog) is ignored while `busy`. */
  onClose: () => void;
  busy?: boolean;
  className?: string;
  children?: ReactNode;
}

/** A dialog over the window; focus starts on its first field or button. */
export function Modal({ title, kicker, body, onClose, busy = false, className, children }: ModalProps) {
  const titleId = useId();
  const ref = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const busyRef = useRef(busy);
  busyRef.current = busy;

  useEffect(() => {
    const first = ref.current?.querySelector<HTMLElement>("input, select, textarea, button:not([disabled])");
    first?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !busyRef.current) closeRef.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return createPortal(
    <div
      className="modal-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !busy) onClose();
      }}
    >
      <div ref={ref} className={className ? `modal ${className}` : "modal"} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        {kicker && <p className="kicker">{kicker}</p>}
        <h2 id={titleId}>{title}</h2>
        {body && <p className="modal-body">{body}</p>}
        {children}
      </div>
    </div>,
    document.body,
  );
}

/** A dialog's last lines: the failure text when there is one, then Cancel and the dialog's own action. */
export function DialogFooter({ error, busy, onCancel, children }: { error: string; busy: boolean; onCancel: () => void; children: ReactNode }) {
  const { t } = useI18n();
  return (
    <>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="modal-actions">
        <button type="button" className="button is-quiet" onClick={onCancel} disabled={busy}>
          {t("common.cancel")}
        </button>
        {children}
      </div>
    </>
  );
}
