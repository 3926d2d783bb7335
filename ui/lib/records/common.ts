/** Opaque identifier; user and role ids are 36-character UUID text. */
export type Id = string;
/** ISO 8601 time text (UTC). */
export type IsoTime = string;

export type PresenceStatus = "online" | "idle" | "dnd" | "offline";
export const PRESENCE_STATUSES: readonly PresenceStatus[] = ["online", "idle", "dnd", "offline"];

export function isPresenceStatus(value: unknown): value is PresenceStatus {
  return typeof value === "string" && (PRESENCE_STATUSES as readonly string[]).includes(value);
}

/** Any value the service sends that is not a known presence is shown as offline. */
export function presenceForDisplay(value: unknown): PresenceStatus {
  return isPresenceStatus(value) ? value : "offline";
}

export const PERMISSION_NAMES = [
  "Administrator",
  "ManageServerSettings",
  "CreateInvites",
  "ManageInvites",
  "CreateChannels",
  "EditChannels",
  "DeleteChannels",
  "ManageChannelOrder",
  "ManageRoles",
  "KickMembers",
  "MuteMembers",
  "MoveMembers",
  "ManageMessages",
  "AddReactions",
  "ManageReactions",
  "ManageCustomEmoji",
  "UseExternalEmoji",
  "BanMembers",
  "TimeoutMembers",
  "ViewChannel",
  "SendMessages",
  "ReadMessageHistory",
  "Connect",
  "Speak",
  "Stream",
] as const;
export type PermissionName = (typeof PERMISSION_NAMES)[number];

/** Absent lists read as empty wherever the client reads one. */
export function listOrEmpty<T>(value: T[] | null | undefined): T[] {
  return Array.isArray(value) ? value : [];
}

export function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}
