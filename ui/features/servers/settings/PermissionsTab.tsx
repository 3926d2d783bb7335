import { useEffect, useMemo, useState } from "react";
import { describeApiError } from "../../../lib/api/errors";
import { serverApi } from "../../../lib/api/serverApi";
import { compareText, useI18n, type TextKey } from "../../../lib/i18n";
import type { OverrideTargetType, PermissionOverride, Server } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { hasServerPermission, sortRoles } from "../permissions/checks";
import { cyclePill, draftOf, newRuleKey, pillState, retarget, ruleBody, type RuleDraft } from "../permissions/overrideRules";
import { useCurrentUserId } from "../shared/useSelf";
import { reloadServer } from "../snapshot/reload";
import { PERMISSION_GROUPS, permissionText } from "./permissionCatalogue";
import { TabHeader } from "./ServerSettingsDialog";
import "../shared/overrides.css";

type SurfaceKind = "category" | "channel";
const EMPTY: never[] = [];

const PILL_MARK: Record<ReturnType<typeof pillState>, TextKey | null> = {
  allow: "serverSettings.permissions.allowState",
  deny: "serverSettings.permissions.denyState",
  none: null,
};

/** Allow and deny rules of one category or channel, grouped by permission family. */
export function PermissionsTab({ server }: { server: Server }) {
  const { t } = useI18n();
  const userId = useCurrentUserId();
  const categories = useServerStore((s) => s.categories[server.id] ?? EMPTY);
  const channels = useServerStore((s) => s.channels[server.id] ?? EMPTY);
  const roles = useServerStore((s) => s.roles[server.id] ?? EMPTY);
  const members = useServerStore((s) => s.members[server.id] ?? EMPTY);
  const [kind, setKind] = useState<SurfaceKind>("category");
  const [picked, setPicked] = useState<string | null>(null);
  const [cards, setCards] = useState<RuleDraft[]>([]);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);

  const options = useMemo(() => {
    if (kind === "category") {
      return categories
        .slice()
        .sort((a, b) => a.position - b.position)
        .map((c) => ({ id: c.id, label: c.name, name: c.name }));
    }
    return channels
      .slice()
      .sort((a, b) => compareText(a.categoryId ?? "", b.categoryId ?? "") || a.position - b.position || compareText(a.name, b.name))
      .map((c) => ({ id: c.id, label: `${c.type === "voice" ? "🎙" : "#"} ${c.name}`, name: c.name }));
  }, [kind, categories, channels]);

  const roleOptions = useMemo(() => sortRoles(roles.filter((r) => !r.isSystemDefault)), [roles]);
  const memberOptions = useMemo(() => members.slice().sort((a, b) => compareText(a.displayName, b.displayName)), [members]);

  // The first entry is picked by itself; a pick survives refreshes while it still exists.
  const current = options.find((o) => o.id === picked) ?? options[0] ?? null;
  const currentId = current?.id ?? null;

  useEffect(() => {
    if (!currentId) {
      setCards([]);
      return;
    }
    let live = true;
    setLoading(true);
    const read = kind === "category" ? serverApi.getCategoryPermissions : serverApi.getChannelPermissions;
    read(server.id, currentId)
      .then((rules: PermissionOverride[]) => {
        if (live) setCards((Array.isArray(rules) ? rules : []).map(draftOf));
      })
      .catch((error: unknown) => {
        if (!live) return;
        setCards([]);
        toast.error(describeApiError(error, "serverSettings.permissionsLoadFailed"));
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [server.id, kind, currentId]);

  const allowed = hasServerPermission(server, "EditChannels", userId);
  const update = (key: string, change: (draft: RuleDraft) => RuleDraft) => setCards((list) => list.map((c) => (c.key === key ? change(c) : c)));

  const save = async () => {
    if (!currentId) return;
    setSaving(true);
    try {
      const replace = kind === "category" ? serverApi.replaceCategoryPermissions : serverApi.replaceChannelPermissions;
      await replace(server.id, currentId, cards.map(ruleBody) as PermissionOverride[]);
      toast.success(t("serverSettings.permissions.updateSuccess"));
      await reloadServer(server.id);
    } catch (error) {
      toast.error(describeApiError(error, "serverSettings.permissionsUpdateFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="settings-tab-body permissions-tab" data-busy={saving}>
      <TabHeader kicker="serverSettings.header.permissionsKicker" title="serverSettings.header.permissionsTitle" body="serverSettings.header.permissionsBody" />
      <section className="settings-card">
        <div className="settings-card-head">
          <div>
            <h4>{t("serverSettings.permissions.resourceTitle")}</h4>
            <p className="muted">{t("serverSettings.permissions.resourceBody")}</p>
          </div>
          <span className="chip">{t(kind === "category" ? "serverSettings.permissions.categoryChip" : "serverSettings.permissions.channelChip")}</span>
        </div>
        <div className="segmented" role="tablist">
          {(["category", "channel"] as const).map((value) => (
            <button
              key={value}
              type="button"
              role="tab"
              aria-selected={kind === value}
              className={kind === value ? "segment is-active" : "segment"}
              onClick={() => {
                setKind(value);
                setPicked(null);
              }}
            >
              {t(value === "category" ? "serverSettings.permissions.categoriesTab" : "serverSettings.permissions.channelsTab")}
            </button>
          ))}
        </div>
        <label className="field">
          <span>{t(kind === "category" ? "serverSettings.permissions.selectCategory" : "serverSettings.permissions.selectChannel")}</span>
          {options.length === 0 ? (
            <span className="muted">{t("serverSettings.permissions.noResource")}</span>
          ) : (
            <select value={currentId ?? ""} onChange={(event) => setPicked(event.target.value)}>
              {options.map((o) => (
                <option key={o.id} value={o.id}>
                  {o.label}
                </option>
              ))}
            </select>
          )}
        </label>
      </section>
      <section className="settings-card">
        <div className="settings-card-head">
          <div>
            <h4>{t("serverSettings.permissions.editorTitle")}</h4>
            <p className="muted">{t("serverSettings.permissions.editorBody")}</p>
            <p>
              {t("serverSettings.permissions.selectedSurfaceLabel")}:{" "}
              {current
                ? t(kind === "category" ? "serverSettings.permissions.resourceCategory" : "serverSettings.permissions.resourceChannel", {
                    value: current.name,
                  })
                : t("serverSettings.permissions.resourceNone")}
            </p>
          </div>
          <button
            type="button"
            className="button is-small"
            disabled={!current || loading || !allowed}
            onClick={() =>
              setCards((list) => [
                ...list,
                {
                  key: newRuleKey(),
                  targetType: "Role",
                  targetRoleId: roleOptions[0]?.id ?? null,
                  targetUserId: null,
                  allowPermissions: [],
                  denyPermissions: [],
                },
              ])
            }
          >
            {t("serverSettings.permissions.newRule")}
          </button>
        </div>
        {loading && <p className="muted">{t("serverSettings.permissions.loading")}</p>}
        {!loading && cards.length === 0 && <p className="muted">{t("serverSettings.permissions.empty")}</p>}
        {!loading &&
          cards.map((card) => (
            <article key={card.key} className="rule-card">
              <div className="rule-card-head">
                <label className="field is-inline">
                  <span>{t("serverSettings.permissions.targetType")}</span>
                  <select
                    value={card.targetType}
                    onChange={(event) =>
                      update(card.key, (d) =>
                        retarget(d, event.target.value as OverrideTargetType, roleOptions[0]?.id ?? null, memberOptions[0]?.userId ?? null),
                      )
                    }
                  >
                    <option value="Everyone">{t("serverSettings.permissions.targetTypeEveryone")}</option>
                    <option value="Role">{t("serverSettings.permissions.targetTypeRole")}</option>
                    <option value="Member">{t("serverSettings.permissions.targetTypeMember")}</option>
                  </select>
                </label>
                {card.targetType === "Role" && (
                  <label className="field is-inline">
                    <span>{t("serverSettings.permissions.roleLabel")}</span>
                    {roleOptions.length === 0 ? (
                      <span className="muted">{t("serverSettings.permissions.noRole")}</span>
                    ) : (
                      <select value={card.targetRoleId ?? ""} onChange={(event) => update(card.key, (d) => ({ ...d, targetRoleId: event.target.value }))}>
                        {roleOptions.map((r) => (
                          <option key={r.id} value={r.id}>
                            {r.name}
                          </option>
                        ))}
                      </select>
                    )}
                  </label>
                )}
                {card.targetType === "Member" && (
                  <label className="field is-inline">
                    <span>{t("serverSettings.permissions.memberLabel")}</span>
                    {memberOptions.length === 0 ? (
                      <span className="muted">{t("serverSettings.permissions.noMember")}</span>
                    ) : (
                      <select value={card.targetUserId ?? ""} onChange={(event) => update(card.key, (d) => ({ ...d, targetUserId: event.target.value }))}>
                        {memberOptions.map((m) => (
                          <option key={m.userId} value={m.userId}>
                            {m.displayName}
                          </option>
                        ))}
                      </select>
                    )}
                  </label>
                )}
                <button type="button" className="button is-small is-quiet" onClick={() => setCards((list) => list.filter((c) => c.key !== card.key))}>
                  {t("serverSettings.permissions.remove")}
                </button>
              </div>
              {PERMISSION_GROUPS.map((group) => (
                <div key={group.id} className="pill-group">
                  <p className="pill-group-title">
                    <strong>{t(`serverSettings.permissions.group.${group.id}.title` as TextKey)}</strong>{" "}
                    <span className="muted">{t(`serverSettings.permissions.group.${group.id}.body` as TextKey)}</span>
                  </p>
                  <div className="pills">
                    {group.members.map((name) => {
                      const state = pillState(card, name);
                      const mark = PILL_MARK[state];
                      const text = permissionText(name);
                      return (
                        <button
                          key={name}
                          type="button"
                          className={`pill is-${state}`}
                          title={t(text.description)}
                          aria-pressed={state !== "none"}
                          onClick={() => update(card.key, (d) => cyclePill(d, name))}
                        >
                          {t(text.label)} <span className="pill-mark">{mark ? t(mark) : "+"}</span>
                        </button>
                      );
                    })}
                  </div>
                </div>
              ))}
            </article>
          ))}
        <div className="modal-actions">
          <button type="button" className="button is-primary" disabled={loading || !current || !allowed || saving} onClick={() => void save()}>
            {saving ? t("serverSettings.permissions.saveBusy") : t("serverSettings.permissions.save")}
          </button>
        </div>
      </section>
    </div>
  );
}
