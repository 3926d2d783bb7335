import { useEffect, useRef, useState } from "react";
import { describeApiError } from "../../../lib/api/errors";
import { serverApi } from "../../../lib/api/serverApi";
import { formatDateTime, useI18n } from "../../../lib/i18n";
import type { Invite, Server } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { hasServerPermission } from "../permissions/checks";
import { useServersUi } from "../serversUi";
import { Dialog } from "../../../lib/ui/Dialog";
import { useCurrentUserId } from "../shared/useSelf";
import { buildInviteLink } from "./inviteCode";
import "./InviteDialog.css";

const COPIED_FOR_MS = 2000;
const EXPIRY_FORMAT: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" };

export function InviteDialog() {
  const serverId = useServersUi((s) => s.inviteServerId);
  const server = useServerStore((s) => s.servers.find((x) => x.id === serverId) ?? null);
  const close = useServersUi((s) => s.closeInvite);
  if (!server) return null;
  return <QuickInvite key={server.id} server={server} onClose={close} />;
}

/** Every opening (and every flip of the permanent switch) prepares a fresh invite. */
function QuickInvite({ server, onClose }: { server: Server; onClose: () => void }) {
  const { t, locale } = useI18n();
  const userId = useCurrentUserId();
  const canCreate = hasServerPermission(server, "CreateInvites", userId);
  const canManage = hasServerPermission(server, "ManageInvites", userId);
  const [permanent, setPermanent] = useState(false);
  const [invite, setInvite] = useState<Invite | null>(null);
  const [preparing, setPreparing] = useState(canCreate);
  const [error, setError] = useState(canCreate ? "" : t("inviteModal.noPermission"));
  const [copied, setCopied] = useState<"link" | "code" | null>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    if (!canCreate) return;
    let live = true;
    setPreparing(true);
    setError("");
    serverApi
      .createInvite(server.id, permanent ? { expiresInHours: null, isUnlimited: true } : { expiresInHours: 24, isUnlimited: false })
      .then((created) => live && setInvite(created))
      .catch((failure: unknown) => {
        if (!live) return;
        setInvite(null);
        setError(describeApiError(failure, "invite.error.prepareFailed"));
      })
      .finally(() => live && setPreparing(false));
    return () => {
      live = false;
    };
  }, [server.id, permanent, canCreate]);

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const link = invite ? buildInviteLink(invite.code, locale) : null;
  const copy = async (what: "link" | "code", text: string | null) => {
    if (!text) return;
    try {
      await navigator.clipboard.writeText(text);
      setCopied(what);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopied(null), COPIED_FOR_MS);
    } catch (failure) {
      console.warn("[servers] copying to the clipboard failed", failure);
    }
  };

  const body = !canCreate ? t("inviteModal.noPermission") : canManage ? t("inviteModal.manageBody") : t("inviteModal.createOnlyBody");
  const uses = invite?.maxUses ? t("inviteModal.maxUses", { count: invite.maxUses }) : t("inviteModal.unlimitedUses");
  return (
    <Dialog kicker={t("inviteModal.kicker")} title={server.name} body={body} onClose={onClose} busy={preparing} className="invite-dialog">
      {canCreate && (
        <>
          <div className="detail-card">
            <span className="muted">{t("inviteModal.codeLabel")}</span>
            <code className="invite-code">{preparing ? t("inviteModal.preparingCode") : (invite?.code ?? "—")}</code>
            <span className="muted">
              {preparing
                ? t("inviteModal.preparingBody")
                : invite?.expiresAt
                  ? t("inviteModal.expiryAt", { value: formatDateTime(invite.expiresAt, EXPIRY_FORMAT) })
                  : invite
                    ? t("inviteModal.expiryUnlimited")
                    : ""}
            </span>
            <div className="chips">
              <span className="chip">{t(permanent ? "inviteModal.chipUnlimited" : "inviteModal.chip24h")}</span>
              <span className="chip">{uses}</span>
            </div>
          </div>
          {canManage && (
            <label className="check-row">
              <input type="checkbox" role="switch" checked={permanent} disabled={preparing} onChange={(event) => setPermanent(event.target.checked)} />
              <span>
                <strong>{t("inviteModal.toggleTitle")}</strong>
                <small className="muted">{t("inviteModal.toggleBody")}</small>
              </span>
            </label>
          )}
          <label className="field">
            <span>{t("inviteModal.linkLabel")}</span>
            <input readOnly value={preparing ? t("inviteModal.preparingLink") : (link ?? "")} />
          </label>
        </>
      )}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="modal-actions">
        {canCreate && (
          <>
            <button type="button" className="button" disabled={preparing || !invite} onClick={() => void copy("link", link)}>
              {copied === "link" ? t("serverSettings.invites.copied") : t("serverSettings.invites.copyLink")}
            </button>
            <button type="button" className="button" disabled={preparing || !invite} onClick={() => void copy("code", invite?.code ?? null)}>
              {copied === "code" ? t("serverSettings.invites.copied") : t("serverSettings.invites.copyCode")}
            </button>
          </>
        )}
        <button type="button" className="button is-quiet" disabled={preparing} onClick={onClose}>
          {t("inviteModal.closeWindow")}
        </button>
      </div>
    </Dialog>
  );
}
