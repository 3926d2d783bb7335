import type { TextKey } from "../../../lib/i18n";
import { PERMISSION_NAMES, type PermissionName } from "../../../lib/records";

/** The text keys of a permission: its label and its description. */
export function permissionText(name: PermissionName): { label: TextKey; description: TextKey } {
  const stem = name.charAt(0).toLowerCase() + name.slice(1);
  return {
    label: `serverPermissions.${stem}.label` as TextKey,
    description: `serverPermissions.${stem}.description` as TextKey,
  };
}

export const CATALOGUE: readonly PermissionName[] = PERMISSION_NAMES;

export interface PermissionGroup {
  id: "server" | "invites" | "moderation" | "reactions" | "channel";
  members: PermissionName[];
}

/** The grouped layout of the server-settings override editor, in group order. */
export const PERMISSION_GROUPS: readonly PermissionGroup[] = [
  {
    id: "server",
    members: ["Administrator", "ManageServerSettings", "CreateChannels", "EditChannels", "DeleteChannels", "ManageChannelOrder", "ManageRoles"],
  },
  { id: "invites", members: ["CreateInvites", "ManageInvites"] },
  { id: "moderation", members: ["KickMembers", "MuteMembers", "BanMembers", "TimeoutMembers", "ManageMessages", "MoveMembers"] },
  { id: "reactions", members: ["AddReactions", "ManageReactions", "ManageCustomEmoji", "UseExternalEmoji"] },
  { id: "channel", members: ["ViewChannel", "SendMessages", "ReadMessageHistory", "Connect", "Speak", "Stream"] },
];
