import type { Id, IsoTime, PermissionName, PresenceStatus } from "./common";

export type ChannelType = "text" | "voice";
export type OverrideTargetType = "Everyone" | "Role" | "Member";
export type ModerationActionType =
  | "timeout"
  | "timeout_cleared"
  | "ban"
  | "ban_lifted"
  | "kick"
  | "mute"
  | (string & {});

export interface Server {
  id: Id;
  name: string;
  ownerId: Id;
  iconUrl: string | null;
  backgroundUrl: string | null;
  memberCount: number;
  createdAt: IsoTime;
  currentUserPermissions: PermissionName[];
}

export interface ChannelCategory {
  id: Id;
  serverId: Id;
  name: string;
  position: number;
}

export interface Channel {
  id: Id;
  serverId: Id;
  categoryId: Id | null;
  name: string;
  topic: string | null;
  type: ChannelType;
  position: number;
  /** after overrides, computed by the service; absent counts as empty */
  effectivePermissions?: PermissionName[] | null;
  currentUserPermissions?: PermissionName[] | null;
}

export interface Role {
  id: Id;
  name: string;
  colorHex: string | null;
  permissions: PermissionName[];
  position: number;
  isSystemDefault: boolean;
  displaySeparately: boolean;
  mentionable: boolean;
}

export interface ServerMember {
  userId: Id;
  username: string;
  displayName: string;
  nickname: string | null;
  avatarUrl: string | null;
  status: PresenceStatus;
  roleIds: Id[];
  isMuted: boolean;
  isTextMuted: boolean;
  timedOutUntil: IsoTime | null;
  mentionsEnabled: boolean;
  isBot: boolean;
  joinedAt: IsoTime;
}

export interface MemberDirectoryPage {
  members: ServerMember[];
  nextCursor: string | null;
}

export interface ServerCommandOption {
  name: string;
  required: boolean;
}

export interface ServerCommand {
  id: Id;
  name: string;
  description: string;
  botDisplayName: string;
  botAvatarUrl: string | null;
  options: ServerCommandOption[];
}

export interface PermissionOverride {
  id: Id;
  targetType: OverrideTargetType;
  targetRoleId: Id | null;
  targetUserId: Id | null;
  allowPermissions: PermissionName[];
  denyPermissions: PermissionName[];
}

export interface ServerBan {
  id: Id;
  userId: Id;
  displayName: string;
  username: string;
  reason: string | null;
  isActive: boolean;
  liftedAt: IsoTime | null;
  actorDisplayName: string;
  createdAt: IsoTime;
}

export interface ModerationLogEntry {
  id: Id;
  actionType: ModerationActionType;
  actorDisplayName: string;
  targetDisplayName: string;
  reason: string | null;
  createdAt: IsoTime;
}

export interface Invite {
  id: Id;
  code: string;
  createdAt: IsoTime;
  expiresAt: IsoTime | null;
  maxUses: number | null;
  useCount: number;
  creatorDisplayName: string;
}

export interface InvitePreview {
  serverId: Id;
  serverName: string;
  serverIconUrl: string | null;
  memberCount: number;
  expiresAt: IsoTime | null;
  maxUses: number | null;
  useCount: number;
}

/** Expired once `expiresAt` is not after now; an unreadable time counts as expired. */
export function isInviteExpired(invite: Pick<InvitePreview, "expiresAt">, now: number = Date.now()): boolean {
  if (invite.expiresAt == null) return false;
  const end = Date.parse(invite.expiresAt);
  return Number.isNaN(end) || end <= now;
}

export function isInviteUsedUp(invite: Pick<InvitePreview, "maxUses" | "useCount">): boolean {
  return invite.maxUses != null && invite.useCount >= invite.maxUses;
}

export interface ServerEmoji {
  id: Id;
  name: string;
  imageUrl: string;
  isAnimated: boolean;
  isExternal: boolean;
  sourceServerName: string;
}

export interface ChannelLayout {
  categories: { id: Id; position: number }[];
  channels: { id: Id; categoryId: Id | null; position: number }[];
}
