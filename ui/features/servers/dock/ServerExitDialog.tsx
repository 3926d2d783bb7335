import { useState } from "react";
import { useI18n } from "../../../lib/i18n";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { describeApiError } from "../../../lib/api/errors";
import { useServersUi } from "../serversUi";
import { Dialog } from "../../../lib/ui/Dialog";
import { useCurrentUserId } from "../shared/useSelf";
import { exitModeFor, exitServer } from "./serverExit";

/** Confirms deleting (owner, who types the exact name) or leaving a server. */
export function ServerExitDialog() {
  const { t } = useI18n();
  const request = useServersUi((s) => s.exit);
  const close = useServersUi((s) => s.closeExit);
  const server = useServerStore((s) => s.servers.find((x) => x.id === request?.serverId) ?? null);
  const userId = useCurrentUserId();
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);

  if (!request || !server) return null;
  const mode = exitModeFor(server, userId);
  const ready = mode === "leave" || typed.trim() === server.name;

  const confirm = async () => {
    if (!ready || busy) return;
    setBusy(true);
    try {
      await exitServer(server, mode, request.origin);
      setTyped("");
      close();
    } catch (error) {
      toast.error(describeApiError(error, mode === "delete" ? "serverManage.error.delete" : "serverManage.error.leave"));
    } finally {
      setBusy(false);
    }
  };

  const dismiss = () => {
    setTyped("");
    close();
  };

  return (
    <Dialog
      kicker={t("serverManage.kicker")}
      title={t(mode === "delete" ? "serverManage.title.delete" : "serverManage.title.leave")}
      body={t(mode === "delete" ? "serverManage.body.delete" : "serverManage.body.leave")}
      onClose={dismiss}
      busy={busy}
      className="server-exit-dialog"
    >
      <div className="detail-card">
        <strong>{server.name}</strong>
        <span className="muted">{t(mode === "delete" ? "serverManage.detail.delete" : "serverManage.detail.leave")}</span>
      </div>
      {mode === "delete" && (
        <label className="field">
          <span>{t("serverManage.confirmLabel")}</span>
          <input
            value={typed}
            onChange={(event) => setTyped(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") void confirm();
            }}
            placeholder={server.name}
            autoComplete="off"
          />
          <small className="muted">{t("serverManage.confirmHint")}</small>
        </label>
      )}
      <div className="modal-actions">
        <button type="button" className="button is-quiet" onClick={dismiss} disabled={busy}>
          {t("common.cancel")}
        </button>
        <button type="button" className="button is-danger" onClick={() => void confirm()} disabled={!ready || busy}>
          {busy ? t("common.processing") : t(mode === "delete" ? "serverManage.action.delete" : "serverManage.action.leave")}
        </button>
      </div>
    </Dialog>
  );
}
