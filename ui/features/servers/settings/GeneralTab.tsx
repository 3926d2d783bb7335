import { useState, type FormEvent } from "react";
import { describeApiError } from "../../../lib/api/errors";
import { serverApi } from "../../../lib/api/serverApi";
import { formatDate, formatNumber, useI18n } from "../../../lib/i18n";
import type { Server } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { hasServerPermission } from "../permissions/checks";
import { useCurrentUserId } from "../shared/useSelf";
import { reloadServer } from "../snapshot/reload";
import { TabHeader } from "./ServerSettingsDialog";

const MAX_NAME = 100;

/** The server's name and the facts about it. The icon and banner controls come with server media. */
export function GeneralTab({ server, onSaved }: { server: Server; onSaved: () => void }) {
  const { t } = useI18n();
  const userId = useCurrentUserId();
  const [name, setName] = useState(server.name);
  const [busy, setBusy] = useState(false);
  const owner = server.ownerId === userId;
  const allowed = hasServerPermission(server, "ManageServerSettings", userId);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === "" || busy) return;
    setBusy(true);
    try {
      const updated = await serverApi.update(server.id, { name: trimmed });
      useServerStore.getState().updateServer(updated);
      toast.success(t("serverSettings.general.updateSuccess"));
      await reloadServer(server.id);
      onSaved();
    } catch (error) {
      toast.error(describeApiError(error, "serverSettings.updateFailed"));
    } finally {
      setBusy(false);
    }
  };

  const facts: [string, string][] = [
    [t("serverSettings.general.memberLabel"), formatNumber(server.memberCount)],
    [t("serverSettings.general.ownershipLabel"), t(owner ? "serverSettings.general.ownershipSelf" : "serverSettings.general.ownershipOther")],
    [t("serverSettings.general.createdAtLabel"), formatDate(server.createdAt)],
    [
      t("serverSettings.general.appearanceLabel"),
      t(server.iconUrl || server.backgroundUrl ? "serverSettings.general.appearanceRich" : "serverSettings.general.appearanceDefault"),
    ],
  ];

  return (
    <div className="settings-tab-body" data-busy={busy}>
      <TabHeader kicker="serverSettings.general.headerKicker" title="serverSettings.general.title" body="serverSettings.general.body" />
      <form className="settings-card" onSubmit={(event) => void save(event)}>
        <div className="settings-card-head">
          <div>
            <h4>{t("serverSettings.general.identityTitle")}</h4>
            <p className="muted">{t("serverSettings.general.identityBody")}</p>
          </div>
          <span className="chip">{t(owner ? "serverSettings.general.ownerChip" : "serverSettings.general.adminChip")}</span>
        </div>
        <label className="field">
          <span>{t("serverSettings.general.nameLabel")}</span>
          <input value={name} maxLength={MAX_NAME} required disabled={!allowed || busy} onChange={(event) => setName(event.target.value)} />
        </label>
        <div className="modal-actions">
          <button type="submit" className="button is-primary" disabled={!allowed || busy || name.trim() === ""}>
            {busy ? t("serverSettings.general.saveBusy") : t("serverSettings.general.save")}
          </button>
        </div>
      </form>
      <section className="settings-card">
        <h4>{t("serverSettings.general.summaryTitle")}</h4>
        <p className="muted">{t("serverSettings.general.summaryBody")}</p>
        <dl className="settings-facts">
          {facts.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      </section>
    </div>
  );
}
