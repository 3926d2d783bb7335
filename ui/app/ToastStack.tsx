import { useToastStore, type ToastType } from "../lib/stores/useToastStore";
import "./ToastStack.css";

const GLYPHS: Record<ToastType, string> = { success: "OK", error: "!", info: "i" };

/** Short notices in the bottom-right corner; each leaves after a few seconds or on a click. */
export function ToastStack() {
  const toasts = useToastStore((s) => s.toasts);
  const remove = useToastStore((s) => s.remove);
  if (toasts.length === 0) return null;
  return (
    <div className="toast-stack">
      {toasts.map((toast) => (
        <div key={toast.id} className={`toast is-${toast.type}`} role="status" onClick={() => remove(toast.id)}>
          <span className="toast-glyph" aria-hidden="true">
            {GLYPHS[toast.type]}
          </span>
          <span className="toast-message">{toast.message}</span>
        </div>
      ))}
    </div>
  );
}
