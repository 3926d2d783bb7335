import { useEffect, useState } from "react";
import { describeApiError } from "../../../lib/api/errors";
import { serverApi } from "../../../lib/api/serverApi";
import { useI18n } from "../../../lib/i18n";
import type { PermissionOverride } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { addRuleFor, dialogPayload, dialogRows, toggleIn, type RuleDraft } from "../permissions/overrideRules";
import { CATALOGUE, permissionText } from "../settings/permissionCatalogue";
import { Dialog } from "../../../lib/ui/Dialog";
import { reloadServer } from "../snapshot/reload";
import { surfaceName, type Surface } from "./ChannelDialogs";
import "../shared/overrides.css";

const EMPTY: never[] = [];

/** Allow and deny rules of one channel or category, opened from its context menu. */
export function OverrideDialog({ serverId, surface, onClose }: { serverId: string; surface: Surface; onClose: () => void }) {
  const { t } = useI18n();
  const roles = useServerStore((s) => s.roles[serverId] ?? EMPTY);
  const members = useServerStore((s) => s.members[serverId] ?? EMPTY);
  const [rows, setRows] = useState<RuleDraft[] | null>(null);
  const [saving, setSaving] = useState(false);
  const isChannel = surface.kind === "channel";
  const surfaceId = surface.kind === "channel" ? surface.channel.id : surface.category.id;

  useEffect(() => {
    let live = true;
    const read = isChannel ? serverApi.getChannelPermissions : serverApi.getCategoryPermissions;
    read(serverId, surfaceId)
      .then((rules) => live && setRows(dialogRows(Array.isArray(rules) ? rules : [])))
      .catch((error: unknown) => {
        if (!live) return;
        toast.error(describeApiError(error, "serverSettings.permissionsLoadFailed"));
        onClose();
      });
    return () => {
      live = false;
    };
  }, [serverId, surfaceId, isChannel, onClose]);

  const customRoles = roles.filter((r) => !r.isSystemDefault);
  const rowTitle = (row: RuleDraft): [string, string] => {
    if (row.targetType === "Everyone") return ["@everyone", t("channelSidebar.permissions.baseAccess")];
    if (row.targetType === "Role") {
      const role = roles.find((r) => r.id === row.targetRoleId);
      return [role?.name ?? t("serverSettings.permissions.roleLabel"), t("channelSidebar.permissions.roleRule")];
    }
    const member = members.find((m) => m.userId === row.targetUserId);
    return [member ? (member.nickname ?? member.displayName) : t("serverSettings.permissions.memberLabel"), t("channelSidebar.permissions.memberRule")];
  };
  const update = (key: string, change: (row: RuleDraft) => RuleDraft) => setRows((list) => list && list.map((r) => (r.key === key ? change(r) : r)));

  const save = async () => {
    if (!rows) return;
    setSaving(true);
    try {
      const replace = isChannel ? serverApi.replaceChannelPermissions : serverApi.replaceCategoryPermissions;
      await replace(serverId, surfaceId, dialogPayload(rows) as PermissionOverride[]);
      await reloadServer(serverId);
      toast.success(t("serverSettings.permissions.updateSuccess"));
      onClose();
    } catch (error) {
      toast.error(describeApiError(error, "serverSettings.permissionsUpdateFailed"));
      setSaving(false);
    }
  };

  return (
    <Dialog
      kicker={t("common.permissions")}
      title={surfaceName(surface)}
      body={t(isChannel ? "channelSidebar.modal.permissionsBodyChannel" : "channelSidebar.modal.permissionsBodyCategory")}
      onClose={onClose}
      busy={saving}
      className="override-dialog"
    >
      {rows === null ? (
        <div className="override-loading" role="status">
          <strong>{t("channelSidebar.permissions.loadingTitle")}</strong>
          <span className="muted">{t("channelSidebar.permissions.loadingBody")}</span>
        </div>
      ) : (
        <>
          <div className="override-adders">
            <select
              aria-label={t("channelSidebar.permissions.addRoleRule")}
              value=""
              onChange={(event) =>
                event.target.value && setRows((list) => addRuleFor(list ?? [], { targetType: "Role", targetRoleId: event.target.value, targetUserId: null }))
              }
            >
              <option value="">{t("channelSidebar.permissions.selectRole")}</option>
              {customRoles.map((r) => (
                <option key={r.id} value={r.id}>
                  {r.name}
                </option>
              ))}
            </select>
            <select
              aria-label={t("channelSidebar.permissions.addMemberRule")}
              value=""
              onChange={(event) =>
                event.target.value && setRows((list) => addRuleFor(list ?? [], { targetType: "Member", targetRoleId: null, targetUserId: event.target.value }))
              }
            >
              <option value="">{t("channelSidebar.permissions.selectMember")}</option>
              {members.map((m) => (
                <option key={m.userId} value={m.userId}>
                  {m.nickname ?? m.displayName}
                </option>
              ))}
            </select>
          </div>
          <div className="override-rows">
            {rows.map((row) => {
              const [title, subtitle] = rowTitle(row);
              return (
                <section key={row.key} className="override-row" aria-label={title}>
                  <header className="override-row-head">
                    <div>
                      <strong>{title}</strong>
                      <small className="muted">{subtitle}</small>
                    </div>
                    {row.targetType !== "Everyone" && (
                      <button type="button" className="button is-small is-quiet" onClick={() => setRows((list) => list && list.filter((r) => r.key !== row.key))}>
                        {t("serverSettings.permissions.remove")}
                      </button>
                    )}
                  </header>
                  {(["allow", "deny"] as const).map((set) => (
                    <div key={set} className="pill-group" role="group" aria-label={`${title} ${t(set === "allow" ? "serverSettings.permissions.allow" : "serverSettings.permissions.deny")}`}>
                      <p className="pill-group-title">{t(set === "allow" ? "serverSettings.permissions.allow" : "serverSettings.permissions.deny")}</p>
                      <div className="pills">
                        {CATALOGUE.map((name) => {
                          const active = (set === "allow" ? row.allowPermissions : row.denyPermissions).includes(name);
                          const text = permissionText(name);
                          return (
                            <button
                              key={name}
                              type="button"
                              className={active ? `pill is-${set}` : "pill"}
                              aria-pressed={active}
                              title={t(text.description)}
                              onClick={() => update(row.key, (r) => toggleIn(r, set, name))}
                            >
                              {t(text.label)}
                            </button>
                          );
                        })}
                      </div>
                    </div>
                  ))}
                </section>
              );
            })}
          </div>
        </>
      )}
      <div className="modal-actions">
        <button type="button" className="button is-quiet" onClick={onClose} disabled={saving}>
          {t("common.cancel")}
        </button>
        <button type="button" className="button is-primary" onClick={() => void save()} disabled={saving || rows === null}>
          {saving ? t("common.processing") : t("common.save")}
        </button>
      </div>
    </Dialog>
  );
}
