import { useEffect, useMemo, useState } from "react";
import { describeApiError } from "../../../lib/api/errors";
import { serverApi } from "../../../lib/api/serverApi";
import { compareText, useI18n } from "../../../lib/i18n";
import type { PermissionName, Role, Server } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { assignableRoles, canCreateRoles, canEditMemberRoles, canManageRole, sortRoles } from "../permissions/checks";
import { dropUnder, usePointerDrag } from "../shared/usePointerDrag";
import { useHierarchy } from "../shared/useSelf";
import { reloadServer } from "../snapshot/reload";
import { CATALOGUE, permissionText } from "./permissionCatalogue";
import { MemberRolesDialog, memberName } from "./MemberRolesDialog";
import { reorderRoleIds } from "./roleOrder";
import { TabHeader } from "./ServerSettingsDialog";
import "./RolesTab.css";

const NO_COLOR = "#5c6578";
const PRESETS = ["#E67E22", "#E74C3C", "#1ABC9C", "#2ECC71", "#3498DB", "#9B59B6", "#95A5A6"];
const MAX_NAME = 64;

interface RoleForm {
  name: string;
  colorHex: string | null;
  permissions: PermissionName[];
  displaySeparately: boolean;
  mentionable: boolean;
}

const formOf = (role: Role): RoleForm => ({
  name: role.name,
  colorHex: role.colorHex,
  permissions: Array.isArray(role.permissions) ? role.permissions : [],
  displaySeparately: role.displaySeparately,
  mentionable: role.mentionable,
});

export function RolesTab({ server }: { server: Server }) {
  const { t } = useI18n();
  const ctx = useHierarchy(server.id);
  const roles = useServerStore((s) => s.roles[server.id]);
  const ordered = useMemo(() => {
    const list = roles ?? [];
    return [...sortRoles(list.filter((r) => !r.isSystemDefault)), ...list.filter((r) => r.isSystemDefault)];
  }, [roles]);
  const custom = ordered.filter((r) => !r.isSystemDefault);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const selected = ordered.find((r) => r.id === selectedId) ?? ordered[0] ?? null;
  const [saving, setSaving] = useState(false);
  const [reordering, setReordering] = useState(false);

  const locked = custom.filter((r) => !canManageRole(ctx, r)).length;

  const create = async () => {
    setSaving(true);
    try {
      const role = await serverApi.createRole(server.id);
      await reloadServer(server.id);
      setSelectedId(role.id);
      toast.success(t("serverSettings.roles.createSuccess"));
    } catch (error) {
      toast.error(describeApiError(error, "serverSettings.roleCreateFailed"));
    } finally {
      setSaving(false);
    }
  };

  const reorder = async (from: number, slot: number) => {
    const next = reorderRoleIds(
      custom.map((r) => r.id),
      locked,
      from,
      slot,
    );
    if (!next) return;
    setReordering(true);
    try {
      await serverApi.reorderRoles(server.id, next);
      await reloadServer(server.id);
      toast.success(t("serverSettings.roles.reorderSuccess"));
    } catch (error) {
      toast.error(describeApiError(error, "serverSettings.roleReorderFailed"));
      await reloadServer(server.id);
    } finally {
      setReordering(false);
    }
  };

  const { drag, press } = usePointerDrag<number, number>({
    bodyClass: "is-role-dragging",
    resolveTarget: (x, y) =>
      dropUnder(x, y, (element) => {
        const slot = Number(element.dataset.roleSlot);
        return Number.isInteger(slot) && slot >= locked ? slot : null;
      }),
    onDrop: (from, slot) => void reorder(from, slot),
  });

  const slotView = (index: number) =>
    index < locked ? null : (
      <div
        key={`slot-${index}`}
        className={drag?.target === index ? "role-slot is-active" : "role-slot"}
        data-drop=""
        data-role-slot={index}
        aria-hidden="true"
      />
    );

  const defaultRole = ordered.find((r) => r.isSystemDefault);
  return (
    <div className="settings-tab-body roles-tab" data-busy={saving || reordering}>
      <TabHeader kicker="serverSettings.header.rolesKicker" title="serverSettings.header.rolesTitle" body="serverSettings.header.rolesBody" />
      <div className="roles-layout">
        <aside className={reordering ? "roles-list is-locked" : "roles-list"}>
          <div className="roles-list-head">
            <h4>{t("serverSettings.roles.sidebarTitle")}</h4>
            <button
              type="button"
              className="icon-button"
              aria-label={t("serverSettings.roles.createAria")}
              title={t("serverSettings.roles.createAria")}
              disabled={!canCreateRoles(ctx) || saving}
              onClick={() => void create()}
            >
              +
            </button>
          </div>
          <div className="roles-list-items" role="listbox" aria-label={t("serverSettings.roles.sidebarTitle")}>
            {custom.map((role, index) => {
              const reorderable = canManageRole(ctx, role) && !reordering;
              return [
                slotView(index),
                <button
                  key={role.id}
                  type="button"
                  role="option"
                  aria-selected={selected?.id === role.id}
                  className={[
                    "role-item",
                    selected?.id === role.id ? "is-active" : "",
                    reorderable ? "is-reorderable" : "",
                    drag?.item === index ? "is-dragging" : "",
                  ]
                    .filter(Boolean)
                    .join(" ")}
                  onPointerDown={reorderable ? (event) => press(event, index) : undefined}
                  onClick={() => setSelectedId(role.id)}
                >
                  <span className="role-swatch" style={{ background: role.colorHex ?? NO_COLOR }} aria-hidden="true" />
                  <span className="role-name">{role.name}</span>
                </button>,
              ];
            })}
            {slotView(custom.length)}
            {defaultRole && (
              <button
                type="button"
                role="option"
                aria-selected={selected?.id === defaultRole.id}
                className={selected?.id === defaultRole.id ? "role-item is-active" : "role-item"}
                onClick={() => setSelectedId(defaultRole.id)}
              >
                <span className="role-swatch" style={{ background: defaultRole.colorHex ?? NO_COLOR }} aria-hidden="true" />
                <span className="role-name">{defaultRole.name}</span>
                <span className="chip">{t("serverSettings.roles.systemChip")}</span>
              </button>
            )}
          </div>
          <RoleAssignment server={server} />
        </aside>
        {selected ? (
          <RoleEditor key={selected.id} server={server} role={selected} editable={canManageRole(ctx, selected)} onBusy={setSaving} />
        ) : (
          <p className="muted roles-empty">{t("serverSettings.roles.empty")}</p>
        )}
      </div>
    </div>
  );
}

/**
 * Giving members roles from the Roles tab: pick a member whose roles the user may edit, then
 * change them in the member's role dialog. Shown only when the user has a role to grant.
 */
function RoleAssignment({ server }: { server: Server }) {
  const { t } = useI18n();
  const ctx = useHierarchy(server.id);
  const members = useServerStore((s) => s.members[server.id]);
  const editable = useMemo(
    () => [...(members ?? [])].filter((m) => canEditMemberRoles(ctx, m)).sort((a, b) => compareText(memberName(a), memberName(b))),
    [members, ctx],
  );
  const [pickedId, setPickedId] = useState("");
  const [openId, setOpenId] = useState<string | null>(null);
  if (assignableRoles(ctx, ctx.roles).length === 0) return null;
  const picked = editable.find((m) => m.userId === pickedId) ?? null;
  const open = editable.find((m) => m.userId === openId) ?? null;
  return (
    <section className="role-assignment" aria-labelledby="role-assignment-title">
      <h4 id="role-assignment-title">{t("moderation.roles.kicker")}</h4>
      <label className="field">
        <span>{t("serverSettings.permissions.memberLabel")}</span>
        <select value={picked?.userId ?? ""} disabled={editable.length === 0} onChange={(event) => setPickedId(event.target.value)}>
          <option value="">{t(editable.length === 0 ? "serverSettings.permissions.noMember" : "channelSidebar.permissions.selectMember")}</option>
          {editable.map((m) => (
            <option key={m.userId} value={m.userId}>
              {memberName(m)}
            </option>
          ))}
        </select>
      </label>
      <button type="button" className="button is-small" disabled={!picked} onClick={() => setOpenId(picked?.userId ?? null)}>
        {t("moderation.menu.manageRoles")}
      </button>
      {open && <MemberRolesDialog serverId={server.id} member={open} ctx={ctx} onClose={() => setOpenId(null)} />}
    </section>
  );
}

function RoleEditor({
  server,
  role,
  editable,
  onBusy,
}: {
  server: Server;
  role: Role;
  editable: boolean;
  onBusy: (busy: boolean) => void;
}) {
  const { t } = useI18n();
  const [form, setForm] = useState<RoleForm>(() => formOf(role));
  const [busy, setBusy] = useState(false);
  const isDefault = role.isSystemDefault;

  // A refresh while editing brings the stored role back into the form.
  useEffect(() => setForm(formOf(role)), [role]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    onBusy(true);
    try {
      await work();
    } finally {
      setBusy(false);
      onBusy(false);
    }
  };

  const save = () =>
    run(async () => {
      try {
        const updated = await serverApi.updateRole(server.id, role.id, {
          name: isDefault ? role.name : form.name.trim(),
          colorHex: isDefault ? role.colorHex : form.colorHex,
          permissions: form.permissions,
          displaySeparately: isDefault ? role.displaySeparately : form.displaySeparately,
          mentionable: isDefault ? role.mentionable : form.mentionable,
        });
        const store = useServerStore.getState();
        store.setRoles(server.id, (store.roles[server.id] ?? []).map((r) => (r.id === updated.id ? updated : r)));
        toast.success(t("serverSettings.roles.updateSuccess"));
        await reloadServer(server.id);
      } catch (error) {
        toast.error(describeApiError(error, "serverSettings.roleUpdateFailed"));
      }
    });

  const remove = () => {
    if (!window.confirm(t("serverSettings.roles.deleteConfirm", { name: role.name }))) return;
    void run(async () => {
      try {
        await serverApi.deleteRole(server.id, role.id);
        toast.success(t("serverSettings.roles.deleteSuccess"));
        await reloadServer(server.id);
      } catch (error) {
        toast.error(describeApiError(error, "serverSettings.roleDeleteFailed"));
      }
    });
  };

  const locked = !editable || busy;
  const togglePermission = (name: PermissionName) =>
    setForm((f) => ({
      ...f,
      permissions: f.permissions.includes(name) ? f.permissions.filter((p) => p !== name) : CATALOGUE.filter((p) => p === name || f.permissions.includes(p)),
    }));

  return (
    <section className="role-editor" aria-label={role.name}>
      <div className="settings-card">
        <div className="settings-card-head">
          <div>
            <h4>{t("serverSettings.roles.identityTitle")}</h4>
            <p className="muted">{t("serverSettings.roles.identityBody")}</p>
          </div>
          <span className="chip">{t(isDefault ? "serverSettings.roles.defaultChip" : "serverSettings.roles.customChip")}</span>
        </div>
        <label className="field">
          <span>{t("serverSettings.roles.nameLabel")}</span>
          <input
            value={isDefault ? role.name : form.name}
            maxLength={MAX_NAME}
            disabled={locked || isDefault}
            onChange={(event) => setForm((f) => ({ ...f, name: event.target.value }))}
          />
        </label>
        <div className="field">
          <span>{t("serverSettings.roles.colorLabel")}</span>
          <div className="color-row">
            <input
              type="color"
              aria-label={t("serverSettings.roles.colorLabel")}
              value={(form.colorHex ?? NO_COLOR).toLowerCase()}
              disabled={locked || isDefault}
              onChange={(event) => setForm((f) => ({ ...f, colorHex: event.target.value.toUpperCase() }))}
            />
            <button type="button" className="button is-small is-quiet" disabled={locked || isDefault} onClick={() => setForm((f) => ({ ...f, colorHex: null }))}>
              {t("serverSettings.roles.clearColor")}
            </button>
            {PRESETS.map((color) => (
              <button
                key={color}
                type="button"
                className={form.colorHex === color ? "color-preset is-active" : "color-preset"}
                style={{ background: color }}
                aria-label={color}
                disabled={locked || isDefault}
                onClick={() => setForm((f) => ({ ...f, colorHex: color }))}
              />
            ))}
          </div>
        </div>
      </div>
      <div className="settings-card">
        <h4>{t("serverSettings.roles.settingsTitle")}</h4>
        <p className="muted">{t("serverSettings.roles.settingsBody")}</p>
        <label className="check-row">
          <input
            type="checkbox"
            checked={!isDefault && form.displaySeparately}
            disabled={locked || isDefault}
            onChange={(event) => setForm((f) => ({ ...f, displaySeparately: event.target.checked }))}
          />
          <span>
            <strong>{t("serverSettings.roles.displaySeparatelyTitle")}</strong>
            <small className="muted">{t("serverSettings.roles.displaySeparatelyBody")}</small>
          </span>
        </label>
        <label className="check-row">
          <input
            type="checkbox"
            checked={!isDefault && form.mentionable}
            disabled={locked || isDefault}
            onChange={(event) => setForm((f) => ({ ...f, mentionable: event.target.checked }))}
          />
          <span>
            <strong>{t("serverSettings.roles.mentionableTitle")}</strong>
            <small className="muted">{t("serverSettings.roles.mentionableBody")}</small>
          </span>
        </label>
      </div>
      <div className="settings-card">
        <h4>{t("serverSettings.roles.permissionsTitle")}</h4>
        <p className="muted">{t("serverSettings.roles.permissionsBody")}</p>
        {CATALOGUE.map((name) => {
          const text = permissionText(name);
          return (
            <label key={name} className="check-row">
              <input type="checkbox" checked={form.permissions.includes(name)} disabled={locked} onChange={() => togglePermission(name)} />
              <span>
                <strong>{t(text.label)}</strong>
                <small className="muted">{t(text.description)}</small>
              </span>
            </label>
          );
        })}
      </div>
      <div className="modal-actions role-editor-actions">
        {!isDefault && (
          <button type="button" className="button is-danger" disabled={locked} onClick={remove}>
            {t("serverSettings.roles.delete")}
          </button>
        )}
        <button
          type="button"
          className="button is-primary"
          disabled={locked || (!isDefault && form.name.trim() === "")}
          onClick={() => void save()}
        >
          {busy ? t("serverSettings.roles.saveBusy") : t("serverSettings.roles.save")}
        </button>
      </div>
    </section>
  );
}
