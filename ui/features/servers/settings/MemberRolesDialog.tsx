import { useState } from "react";
import { describeApiError } from "../../../lib/api/errors";
import { serverApi } from "../../../lib/api/serverApi";
import { useI18n } from "../../../lib/i18n";
import type { Role, ServerMember } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { Dialog, DialogFooter } from "../../../lib/ui/Dialog";
import { assignableRoles, sortRoles, type HierarchyContext } from "../permissions/checks";
import { reloadServer } from "../snapshot/reload";
import { CATALOGUE, permissionText } from "./permissionCatalogue";
import "./MemberRolesDialog.css";

const NO_COLOR = "#5c6578";

export const memberName = (member: ServerMember) => member.nickname ?? member.displayName;

/**
 * One member's custom roles as check boxes: those the user may grant can be changed, the rest
 * show as they stand. Saving sends the member's whole new list; roles the user cannot grant
 * stay as they were, whatever the form shows.
 */
export function MemberRolesDialog({
  serverId,
  member,
  ctx,
  onClose,
}: {
  serverId: string;
  member: ServerMember;
  ctx: HierarchyContext;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const roles = sortRoles(ctx.roles.filter((r) => !r.isSystemDefault));
  const grantable = new Set(assignableRoles(ctx, ctx.roles).map((r) => r.id));
  const [held, setHeld] = useState(() => new Set(member.roleIds));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const toggle = (role: Role) =>
    setHeld((was) => {
      const next = new Set(was);
      if (next.has(role.id)) next.delete(role.id);
      else next.add(role.id);
      return next;
    });

  const save = async () => {
    const kept = member.roleIds.filter((id) => !grantable.has(id));
    const chosen = roles.filter((r) => grantable.has(r.id) && held.has(r.id)).map((r) => r.id);
    const roleIds = [...kept, ...chosen.filter((id) => !kept.includes(id))];
    setBusy(true);
    setError("");
    try {
      await serverApi.updateMemberRoles(serverId, member.userId, roleIds);
      useServerStore.getState().updateMemberRoles(serverId, member.userId, roleIds);
      toast.success(t("moderation.rolesSaved"));
      onClose();
      await reloadServer(serverId);
    } catch (failure) {
      setBusy(false);
      setError(describeApiError(failure, "moderation.memberRolesUpdateFailed"));
    }
  };

  return (
    <Dialog kicker={t("moderation.roles.kicker")} title={memberName(member)} body={t("moderation.roles.body")} onClose={onClose} busy={busy} className="member-roles-dialog">
      <ul className="member-roles">
        {roles.map((role) => {
          const names = CATALOGUE.filter((name) => Array.isArray(role.permissions) && role.permissions.includes(name));
          return (
            <li key={role.id}>
              <label className="check-row">
                <input type="checkbox" checked={held.has(role.id)} disabled={busy || !grantable.has(role.id)} onChange={() => toggle(role)} />
                <span>
                  <strong className="member-role-name">
                    <span className="role-swatch" style={{ background: role.colorHex ?? NO_COLOR }} aria-hidden="true" />
                    <span style={role.colorHex ? { color: role.colorHex } : undefined}>{role.name}</span>
                  </strong>
                  <small className="muted">
                    {names.length === 0 ? t("moderation.roles.noExtraPermissions") : names.map((name) => t(permissionText(name).label)).join(", ")}
                  </small>
                </span>
              </label>
            </li>
          );
        })}
      </ul>
      <DialogFooter error={error} busy={busy} onCancel={onClose}>
        <button type="button" className="button is-primary" disabled={busy} onClick={() => void save()}>
          {busy ? t("moderation.roles.saving") : t("moderation.roles.save")}
        </button>
      </DialogFooter>
    </Dialog>
  );
}
