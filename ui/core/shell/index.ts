// The shell's public entry for feature folders: links, invites and workspace navigation.
export { openExternalLink } from "./externalLinks";
export { openInviteCode, receiveInviteCode } from "./inviteIntake";
export { parseDeepLink, type DeepLinkTarget } from "./deepLinks";
export { useShellStore } from "./shellStore";
export {
  cachedMembers,
  goHome,
  inviteToServer,
  leaveVoiceFromChannelContent,
  openDirectConversationWith,
  openServer,
  selectChannel,
  setPersonBlocked,
  type PersonRef,
} from "./workspace/navigation";
