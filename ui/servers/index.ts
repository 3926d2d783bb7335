import { realtimeLink } from "./integrations";
import { refreshServerStructure } from "./snapshot/serverSnapshot";

export { loadServerSnapshot, refreshServerStructure, openServer, selectChannel, leaveVoiceStage } from "./snapshot/serverSnapshot";
export {
  assignableRoles,
  canBanMember,
  canCreateRoles,
  canEditMemberRoles,
  canKickMember,
  canManageRole,
  canModerateMember,
  canMoveMember,
  canMuteMember,
  canTimeoutMember,
  hasChannelPermission,
  hasServerPermission,
  highestPosition,
  highestRole,
  sortRoles,
  type HierarchyContext,
} from "./permissions/checks";
export { parseInviteCode, buildInviteLink } from "./invites/inviteCode";
export { ServerDock } from "./dock/ServerDock";
export { CreateOrJoinServerDialog } from "./dock/CreateOrJoinServerDialog";
export { ChannelPanel } from "./channels/ChannelPanel";
export { useServersUi } from "./serversUi";
import "./servers.css";

// Structure events from the hub (layout, roles, members, server) reload that server.
realtimeLink.installStructureRefresh((serverId) =>
  refreshServerStructure(serverId).catch((error: unknown) => console.warn("[servers] refreshing the server failed", error)),
);
