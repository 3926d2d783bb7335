import { useState } from "react";
import type { Translate } from "../../lib/i18n";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";

/** How the app blocks or unblocks a person (with its toasts); a refusal rejects. */
export type SetBlocked = (user: { userId: string; displayName: string }, blocked: boolean) => Promise<void>;

/** "Block" or "Unblock" for another person, following the blocked list. */
export function BlockButton({ userId, displayName, onSetBlocked, t }: { userId: string; displayName: string; onSetBlocked: SetBlocked; t: Translate }) {
  const blocked = useFriendsStore((s) => s.blockedUsers.some((b) => b.userId === userId));
  const [busy, setBusy] = useState(false);
  const toggle = async () => {
    if (busy) return;
    setBusy(true);
    try {
      await onSetBlocked({ userId, displayName }, !blocked);
    } catch {
      // The failure has shown its own toast; the button shows the state as it is.
    } finally {
      setBusy(false);
    }
  };
  const label = blocked
    ? busy ? t("social.actions.unblocking") : t("social.actions.unblock")
    : busy ? t("social.actions.blocking") : t("social.actions.block");
  return (
    <button type="button" className={blocked ? "button is-small" : "button is-small is-danger"} disabled={busy} onClick={() => void toggle()}>
      {label}
    </button>
  );
}
