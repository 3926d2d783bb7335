import { useEffect, useState } from "react";
import { inviteApi } from "../../lib/api";
import { useI18n } from "../../lib/i18n";
import { isInviteExpired, type InvitePreview } from "../../lib/records";
import { useServerStore } from "../../lib/stores/useServerStore";

type Entry = { state: "loading"; pending: Promise<void> } | { state: "ready"; preview: InvitePreview } | { state: "failed" };

// One preview per code for the whole run: the same invite posted twice is fetched once.
const previews = new Map<string, Entry>();
const listeners = new Set<() => void>();

function load(code: string): void {
  if (previews.has(code)) return;
  const pending = inviteApi.get(code).then(
    (preview) => void previews.set(code, { state: "ready", preview }),
    () => void previews.set(code, { state: "failed" }),
  );
  previews.set(code, { state: "loading", pending });
  void pending.then(() => listeners.forEach((listener) => listener()));
}

function usePreview(code: string): Entry | undefined {
  const [, redraw] = useState(0);
  useEffect(() => {
    const listener = () => redraw((n) => n + 1);
    listeners.add(listener);
    load(code);
    return () => void listeners.delete(listener);
  }, [code]);
  return previews.get(code);
}

/** Forgets every fetched preview; for tests, which each start a fresh run. */
export function forgetInvitePreviews(): void {
  previews.clear();
}

function initials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? "")
    .join("")
    .toUpperCase();
}

/** Used up only against a real limit: a limit of 0 or none never runs out. */
function usedUp(preview: InvitePreview): boolean {
  return preview.maxUses != null && preview.maxUses > 0 && preview.useCount >= preview.maxUses;
}

export function InviteCard({ code, onOpenInvite }: { code: string; onOpenInvite: (code: string) => Promise<void> }) {
  const { t } = useI18n();
  const entry = usePreview(code);
  const [joining, setJoining] = useState(false);
  const preview = entry?.state === "ready" ? entry.preview : null;
  const member = useServerStore((s) => (preview ? s.servers.some((server) => server.id === preview.serverId) : false));
  const expired = preview ? isInviteExpired(preview) : false;
  const exhausted = preview && !expired ? usedUp(preview) : false;
  const unavailable = entry?.state === "failed" || expired || exhausted;
  const disabled = joining || unavailable || !preview;

  const status = !preview
    ? ""
    : expired
      ? t("social.inviteCard.expired")
      : exhausted
        ? t("social.inviteCard.maxUsesReached")
        : preview.expiresAt
          ? t("social.inviteCard.temporary")
          : t("social.inviteCard.permanent");

  const open = async () => {
    if (disabled) return;
    setJoining(true);
    try {
      await onOpenInvite(code);
    } finally {
      setJoining(false);
    }
  };

  return (
    <div className={unavailable ? "dm-invite-card is-unavailable" : "dm-invite-card"}>
      <p className="kicker">{t("social.inviteCard.kicker")}</p>
      {!entry || entry.state === "loading" ? (
        <p className="muted">{t("social.inviteCard.loading")}</p>
      ) : entry.state === "failed" ? (
        <p className="muted">{t("social.inviteCard.unavailable")}</p>
      ) : (
        <div className="dm-invite-server">
          <span className="dm-invite-icon" aria-hidden="true">
            {preview?.serverIconUrl ? <img src={preview.serverIconUrl} alt="" /> : initials(preview?.serverName ?? "")}
          </span>
          <span className="dm-invite-text">
            <strong>{preview?.serverName}</strong>
            <span className="muted">
              {t("common.membersCount", { count: preview?.memberCount ?? 0 })} · {status}
            </span>
          </span>
        </div>
      )}
      <button type="button" className="button is-small is-primary" disabled={disabled} onClick={() => void open()}>
        {joining ? t("social.inviteCard.opening") : member ? t("social.actions.open") : t("social.actions.join")}
      </button>
    </div>
  );
}
