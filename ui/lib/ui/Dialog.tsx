import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from "react";
import { useI18n } from "../i18n";
import "./Dialog.css";

const FOCUSABLE = "a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex='-1'])";

/**
 * The platform makes the page behind a modal dialog inert, but Tab past the last control leaves
 * the page for the browser's own controls; it wraps to the first control instead, and back.
 */
function keepTabInside(event: KeyboardEvent<HTMLDialogElement>): void {
  // A dialog opened from inside this one keeps its own Tab order.
  if (event.key !== "Tab" || !(event.target instanceof Element) || event.target.closest("dialog") !== event.currentTarget) return;
  const stops = [...event.currentTarget.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => element.offsetParent !== null);
  const first = stops[0];
  const last = stops.at(-1);
  if (!first || !last) return;
  const active = document.activeElement;
  if (event.shiftKey && (active === first || !event.currentTarget.contains(active))) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || !event.currentTarget.contains(active))) {
    event.preventDefault();
    first.focus();
  }
}

export interface DialogProps {
  /** The dialog's heading; a dialog that draws its own heading names it with `labelledBy` instead. */
  title?: ReactNode;
  labelledBy?: string;
  kicker?: ReactNode;
  body?: ReactNode;
  /** Escape and a click on the backdrop ask to close; both are ignored while `busy`. */
  onClose: () => void;
  busy?: boolean;
  className?: string;
  /** Test hook for the backdrop, which is the dialog element itself. */
  backdropTestId?: string;
  children?: ReactNode;
}

/**
 * A modal dialog on the platform's own: `showModal()` puts it in the top layer, makes the page
 * behind it inert and turns Escape into a cancel; Tab wraps around inside it. Focus starts on the element marked
 * `data-autofocus`, else on the first focusable one, and goes back to whatever had it before
 * the dialog opened. The title names the dialog.
 */
export function Dialog({ title, labelledBy, kicker, body, onClose, busy = false, className, backdropTestId, children }: DialogProps) {
  const titleId = useId();
  const ref = useRef<HTMLDialogElement>(null);
  const closeRef = useRef(onClose);
  const busyRef = useRef(busy);
  useEffect(() => {
    closeRef.current = onClose;
    busyRef.current = busy;
  });

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!dialog.open) dialog.showModal();
    dialog.querySelector<HTMLElement>("[data-autofocus]")?.focus();
    return () => {
      if (dialog.open) dialog.close();
      if (opener?.isConnected) opener.focus();
    };
  }, []);

  return (
    <dialog
      ref={ref}
      className="modal-dialog"
      aria-labelledby={labelledBy ?? titleId}
      data-testid={backdropTestId}
      onCancel={(event) => {
        // The view decides when the dialog goes: it unmounts it.
        event.preventDefault();
        if (!busyRef.current) closeRef.current();
      }}
      onKeyDown={keepTabInside}
      onMouseDown={(event) => {
        // The dialog element itself is only hit on its backdrop; its content sits in the panel.
        if (event.target === event.currentTarget && !busyRef.current) closeRef.current();
      }}
    >
      <div className={className ? `modal ${className}` : "modal"}>
        {kicker && <p className="kicker">{kicker}</p>}
        {labelledBy === undefined && <h2 id={titleId}>{title}</h2>}
        {body && <p className="modal-body">{body}</p>}
        {children}
      </div>
    </dialog>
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
