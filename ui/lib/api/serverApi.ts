import type {
  Channel,
  ChannelCategory,
  ChannelLayout,
  ChannelReadState,
  Invite,
  MemberDirectoryPage,
  ModerationLogEntry,
  PermissionName,
  PermissionOverride,
  Role,
  Server,
  ServerBan,
  ServerCommand,
  ServerEmoji,
  ServerMember,
  UploadFileDescriptor,
  UploadSession,
  VoiceChannelSnapshot,
} from "../records";
import { api } from "./client";
import { path } from "./path";

const data = <T>(p: Promise<{ data: T }>) => p.then((r) => r.data);
const none = (p: Promise<unknown>) => p.then(() => undefined);
const upload = (file: UploadFileDescriptor) => ({ fileName: file.fileName, contentType: file.contentType, size: file.size });

export interface CreateChannelData {
  name: string;
  topic: string | null;
  type: "text" | "voice";
  categoryId: string | null;
}

export interface RoleUpdate {
  name?: string;
  colorHex?: string | null;
  permissions?: PermissionName[];
  displaySeparately?: boolean;
  mentionable?: boolean;
}

export interface TimeoutData {
  durationMinutes: number | null;
  untilUtc: string | null;
  reason: string | null;
}

export interface CreateInviteData {
  expiresInHours: 24 | null;
  isUnlimited: boolean;
}

export const DEFAULT_MEMBER_PAGE_SIZE = 120;

export const serverApi = {
  getAll: () => data(api.get<Server[]>("/servers")),
  getServer: (serverId: string) => data(api.get<Server>(path`/servers/${serverId}`)),
  create: (name: string) => data(api.post<Server>("/servers", { name })),
  update: (serverId: string, patch: { name: string }) =>
    data(api.patch<Server>(path`/servers/${serverId}`, { name: patch.name })),

  createIconUploadSession: (serverId: string, file: UploadFileDescriptor) =>
    data(api.post<UploadSession>(path`/servers/${serverId}/icon/upload-session`, upload(file))),
  finalizeIconUpload: (serverId: string, body: { objectKey: string }) =>
    data(api.post<Server>(path`/servers/${serverId}/icon/complete`, { objectKey: body.objectKey })),
  deleteIcon: (serverId: string) => data(api.delete<Server>(path`/servers/${serverId}/icon`)),
  createBackgroundUploadSession: (serverId: string, file: UploadFileDescriptor) =>
    data(api.post<UploadSession>(path`/servers/${serverId}/background/upload-session`, upload(file))),
  finalizeBackgroundUpload: (serverId: string, body: { objectKey: string }) =>
    data(api.post<Server>(path`/servers/${serverId}/background/complete`, { objectKey: body.objectKey })),
  deleteBackground: (serverId: string) => data(api.delete<Server>(path`/servers/${serverId}/background`)),
  delete: (serverId: string) => none(api.delete(path`/servers/${serverId}`)),
  leave: (serverId: string) => none(api.delete(path`/servers/${serverId}/membership`)),

  getChannels: (serverId: string) => data(api.get<Channel[]>(path`/servers/${serverId}/channels`)),
  getChannelCategories: (serverId: string) =>
    data(api.get<ChannelCategory[]>(path`/servers/${serverId}/channels/categories`)),
  createChannel: (serverId: string, body: CreateChannelData) =>
    data(
      api.post<Channel>(path`/servers/${serverId}/channels`, {
        name: body.name,
        topic: body.topic,
        type: body.type,
        categoryId: body.categoryId,
      }),
    ),
  updateChannel: (serverId: string, channelId: string, body: { name: string; topic: string | null }) =>
    data(api.patch<Channel>(path`/servers/${serverId}/channels/${channelId}`, { name: body.name, topic: body.topic })),
  deleteChannel: (serverId: string, channelId: string) => none(api.delete(path`/servers/${serverId}/channels/${channelId}`)),
  createCategory: (serverId: string, name: string) =>
    data(api.post<ChannelCategory>(path`/servers/${serverId}/channels/categories`, { name })),
  updateCategory: (serverId: string, categoryId: string, body: { name: string }) =>
    data(api.patch<ChannelCategory>(path`/servers/${serverId}/channels/categories/${categoryId}`, { name: body.name })),
  deleteCategory: (serverId: string, categoryId: string) =>
    none(api.delete(path`/servers/${serverId}/channels/categories/${categoryId}`)),
  reorderChannelLayout: (serverId: string, layout: ChannelLayout) =>
    none(api.put(path`/servers/${serverId}/channels/layout`, { categories: layout.categories, channels: layout.channels })),

  getMembers: (serverId: string) => data(api.get<ServerMember[]>(path`/servers/${serverId}/members`)),
  getMemberDirectoryPage: (serverId: string, cursor?: string | null, limit: number = DEFAULT_MEMBER_PAGE_SIZE) =>
    data(
      api.get<MemberDirectoryPage>(path`/servers/${serverId}/members/directory`, {
        params: cursor ? { limit, cursor } : { limit },
      }),
    ),
  getChannelReadStates: (serverId: string) =>
    data(api.get<ChannelReadState[]>(path`/servers/${serverId}/read-states`)),
  getRoles: (serverId: string) => data(api.get<Role[]>(path`/servers/${serverId}/roles`)),
  getCommands: (serverId: string) => data(api.get<ServerCommand[]>(path`/servers/${serverId}/commands`)),

  getEmojis: (serverId: string) => data(api.get<ServerEmoji[]>(path`/servers/${serverId}/emojis`)),
  createEmojiUploadSession: (serverId: string, file: UploadFileDescriptor) =>
    data(api.post<UploadSession>(path`/servers/${serverId}/emojis/upload-session`, upload(file))),
  createEmoji: (serverId: string, body: { name: string; objectKey: string; isAnimated: boolean }) =>
    data(
      api.post<ServerEmoji>(path`/servers/${serverId}/emojis`, {
        name: body.name,
        objectKey: body.objectKey,
        isAnimated: body.isAnimated,
      }),
    ),
  updateEmoji: (serverId: string, emojiId: string, body: { name: string }) =>
    data(api.patch<ServerEmoji>(path`/servers/${serverId}/emojis/${emojiId}`, { name: body.name })),
  deleteEmoji: (serverId: string, emojiId: string) => none(api.delete(path`/servers/${serverId}/emojis/${emojiId}`)),

  createRole: (serverId: string, body?: RoleUpdate) => data(api.post<Role>(path`/servers/${serverId}/roles`, body ?? {})),
  updateRole: (serverId: string, roleId: string, body: RoleUpdate) =>
    data(api.patch<Role>(path`/servers/${serverId}/roles/${roleId}`, body)),
  deleteRole: (serverId: string, roleId: string) => none(api.delete(path`/servers/${serverId}/roles/${roleId}`)),
  reorderRoles: (serverId: string, roleIds: string[]) => none(api.put(path`/servers/${serverId}/roles/order`, { roleIds })),

  updateMemberRoles: (serverId: string, userId: string, roleIds: string[]) =>
    none(api.put(path`/servers/${serverId}/members/${userId}/roles`, { roleIds })),
  updateMemberMute: (serverId: string, userId: string, isMuted: boolean) =>
    none(api.put(path`/servers/${serverId}/members/${userId}/mute`, { isMuted })),
  applyMemberTimeout: (serverId: string, userId: string, body: TimeoutData) =>
    none(
      api.put(path`/servers/${serverId}/members/${userId}/timeout`, {
        durationMinutes: body.durationMinutes,
        untilUtc: body.untilUtc,
        reason: body.reason,
      }),
    ),
  clearMemberTimeout: (serverId: string, userId: string) =>
    none(api.delete(path`/servers/${serverId}/members/${userId}/timeout`)),
  applyMemberBan: (serverId: string, userId: string, body: { reason: string | null }) =>
    none(api.put(path`/servers/${serverId}/members/${userId}/ban`, { reason: body.reason, isActive: true })),
  clearMemberBan: (serverId: string, userId: string) => none(api.delete(path`/servers/${serverId}/members/${userId}/ban`)),
  moveMemberVoiceChannel: (serverId: string, userId: string, channelId: string) =>
    none(api.put(path`/servers/${serverId}/members/${userId}/voice-channel`, { channelId })),
  kickMember: (serverId: string, userId: string) => none(api.delete(path`/servers/${serverId}/members/${userId}`)),
  getBans: (serverId: string) => data(api.get<ServerBan[]>(path`/servers/${serverId}/bans`)),
  getModerationLogs: (serverId: string) =>
    data(api.get<ModerationLogEntry[]>(path`/servers/${serverId}/moderation/logs`)),

  getChannelPermissions: (serverId: string, channelId: string) =>
    data(api.get<PermissionOverride[]>(path`/servers/${serverId}/channels/${channelId}/permissions`)),
  replaceChannelPermissions: (serverId: string, channelId: string, overrides: PermissionOverride[]) =>
    none(api.put(path`/servers/${serverId}/channels/${channelId}/permissions`, { overrides })),
  getCategoryPermissions: (serverId: string, categoryId: string) =>
    data(api.get<PermissionOverride[]>(path`/servers/${serverId}/categories/${categoryId}/permissions`)),
  replaceCategoryPermissions: (serverId: string, categoryId: string, overrides: PermissionOverride[]) =>
    none(api.put(path`/servers/${serverId}/categories/${categoryId}/permissions`, { overrides })),

  updateOwnMentionPreference: (serverId: string, enabled: boolean) =>
    data(
      api.put<{ userId: string; mentionsEnabled: boolean }>(path`/servers/${serverId}/membership/mentions`, {
        mentionsEnabled: enabled,
      }),
    ),
  getVoiceState: (serverId: string) => data(api.get<VoiceChannelSnapshot[]>(path`/servers/${serverId}/voice-state`)),

  createInvite: (serverId: string, body?: CreateInviteData) =>
    data(
      api.post<Invite>(
        path`/servers/${serverId}/invites`,
        body ? { expiresInHours: body.expiresInHours, isUnlimited: body.isUnlimited } : {},
      ),
    ),
  getInvites: (serverId: string) => data(api.get<Invite[]>(path`/servers/${serverId}/invites`)),
  deleteInvite: (serverId: string, inviteId: string) => none(api.delete(path`/servers/${serverId}/invites/${inviteId}`)),
  sendDirectInvite: (serverId: string, body: { targetUserId: string }) =>
    data(
      api.post<{ invite: Invite; conversationId: string }>(path`/servers/${serverId}/invites/direct-messages`, {
        targetUserId: body.targetUserId,
      }),
    ),
};
