import type { Channel, PermissionName, Server } from "../../../lib/records";

export interface TimelinePermissions {
  canManageMessages: boolean;
  canReact: boolean;
  canManageReactions: boolean;
}

const holds = (list: readonly PermissionName[] | null | undefined, permission: PermissionName) =>
  Array.isArray(list) && (list.includes("Administrator") || list.includes(permission));

/**
 * What the timeline offers on each row. Managing messages is read from the answers the
 * service computed for the user on the channel or the server; reacting follows the channel's
 * effective permissions, and a server owner may always react. The service decides for real.
 */
export function timelinePermissions(
  server: Pick<Server, "ownerId" | "currentUserPermissions"> | null | undefined,
  channel: Pick<Channel, "effectivePermissions" | "currentUserPermissions"> | null | undefined,
  userId: string | null,
): TimelinePermissions {
  const owner = !!server && userId !== null && server.ownerId === userId;
  return {
    canManageMessages:
      holds(channel?.currentUserPermissions, "ManageMessages") || holds(server?.currentUserPermissions, "ManageMessages"),
    canReact: owner || holds(channel?.effectivePermissions, "AddReactions"),
    canManageReactions: owner || holds(channel?.effectivePermissions, "ManageReactions"),
  };
}
