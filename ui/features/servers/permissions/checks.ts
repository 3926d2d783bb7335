import { compareText } from "../../../lib/i18n";
import type { Channel, PermissionName, Role, Server, ServerMember } from "../../../lib/records";

/**
 * What the client offers is decided here, from the answers the service already computed
 * (`currentUserPermissions` on the server, `effectivePermissions` on each channel) plus the
 * role hierarchy. The service makes the real decision on every request.
 */

type MaybeServer = Pick<Server, "ownerId" | "currentUserPermissions"> | null | undefined;
type MaybeChannel = Pick<Channel, "effectivePermissions"> | null | undefined;
type MaybeMember = Pick<ServerMember, "userId" | "roleIds"> | null | undefined;

const listOf = (value: readonly PermissionName[] | null | undefined): readonly PermissionName[] =>
  Array.isArray(value) ? value : [];

export function hasServerPermission(server: MaybeServer, permission: PermissionName, userId: string | null | undefined): boolean {
  if (!server) return false;
  if (userId != null && server.ownerId === userId) return true;
  const held = listOf(server.currentUserPermissions);
  return held.includes("Administrator") || held.includes(permission);
}

export function hasChannelPermission(
  server: MaybeServer,
  channel: MaybeChannel,
  permission: PermissionName,
  userId: string | null | undefined,
): boolean {
  if (!server || !channel) return false;
  if (userId != null && server.ownerId === userId) return true;
  const held = listOf(channel.effectivePermissions);
  return held.includes("Administrator") || held.includes(permission);
}

/** Most senior first; equal positions by name (locale-aware, numeric). */
export function sortRoles<R extends Pick<Role, "position" | "name">>(roles: readonly R[]): R[] {
  return roles.slice().sort((a, b) => b.position - a.position || compareText(a.name, b.name));
}

/** The member's most senior role, skipping ids that resolve to nothing and the default role. */
export function highestRole(roles: readonly Role[], member: MaybeMember): Role | null {
  if (!member) return null;
  const held = new Set(Array.isArray(member.roleIds) ? member.roleIds : []);
  return sortRoles(roles).find((role) => !role.isSystemDefault && held.has(role.id)) ?? null;
}

export function highestPosition(roles: readonly Role[], member: MaybeMember): number {
  return highestRole(roles, member)?.position ?? 0;
}

export interface HierarchyContext {
  server: MaybeServer;
  userId: string | null | undefined;
  /** The signed-in user's own member record in this server. */
  self: MaybeMember;
  roles: readonly Role[];
}

const isOwner = ({ server, userId }: HierarchyContext) => !!server && userId != null && server.ownerId === userId;

export function canCreateRoles(ctx: HierarchyContext): boolean {
  if (isOwner(ctx)) return true;
  return hasServerPermission(ctx.server, "ManageRoles", ctx.userId) && !!ctx.self && highestPosition(ctx.roles, ctx.self) > 0;
}

export function canManageRole(ctx: HierarchyContext, role: Pick<Role, "position" | "isSystemDefault">): boolean {
  if (isOwner(ctx)) return true;
  if (!hasServerPermission(ctx.server, "ManageRoles", ctx.userId) || !ctx.self) return false;
  const own = highestPosition(ctx.roles, ctx.self);
  return role.isSystemDefault ? own > 0 : role.position < own;
}

export function canEditMemberRoles(ctx: HierarchyContext, target: MaybeMember): boolean {
  if (isOwner(ctx)) return true;
  if (!ctx.self || !hasServerPermission(ctx.server, "ManageRoles", ctx.userId) || !target) return false;
  if (target.userId === ctx.self.userId) return true;
  if (ctx.server && target.userId === ctx.server.ownerId) return false;
  return highestPosition(ctx.roles, target) < highestPosition(ctx.roles, ctx.self);
}

export function canModerateMember(ctx: HierarchyContext, target: MaybeMember, permission: PermissionName): boolean {
  if (!target) return false;
  if (isOwner(ctx)) return target.userId !== ctx.userId;
  if (!ctx.self || target.userId === ctx.userId) return false;
  if (!hasServerPermission(ctx.server, permission, ctx.userId)) return false;
  if (ctx.server && target.userId === ctx.server.ownerId) return false;
  return highestPosition(ctx.roles, target) < highestPosition(ctx.roles, ctx.self);
}

export const canKickMember = (ctx: HierarchyContext, target: MaybeMember) => canModerateMember(ctx, target, "KickMembers");
export const canMuteMember = (ctx: HierarchyContext, target: MaybeMember) => canModerateMember(ctx, target, "MuteMembers");
export const canBanMember = (ctx: HierarchyContext, target: MaybeMember) => canModerateMember(ctx, target, "BanMembers");
export const canTimeoutMember = (ctx: HierarchyContext, target: MaybeMember) =>
  canModerateMember(ctx, target, "TimeoutMembers");

export function canMoveMember(ctx: HierarchyContext, target: MaybeMember): boolean {
  if (target && target.userId === ctx.userId) return hasServerPermission(ctx.server, "MoveMembers", ctx.userId);
  return canModerateMember(ctx, target, "MoveMembers");
}

/** Roles the user may give or take: sorted, without the default role, each manageable. */
export function assignableRoles(ctx: HierarchyContext, roles: readonly Role[]): Role[] {
  return sortRoles(roles).filter((role) => !role.isSystemDefault && canManageRole(ctx, role));
}
