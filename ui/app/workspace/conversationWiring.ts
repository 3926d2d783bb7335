import { openDirectMessageWithUser, type ConversationCalls } from "../../features/conversations";
import { refreshFriendsOverview } from "../../features/social";
import {
  joinConversationVoice,
  leaveConversationVoice,
  pingConversationVoice,
  refreshConversationVoiceParticipants,
} from "../../features/voice";
import { openInviteCode } from "../inviteIntake";

/** The conversation view's calls go through the voice feature's own operations. */
export const conversationCalls: ConversationCalls = {
  join: joinConversationVoice,
  leave: () => leaveConversationVoice(),
  ping: pingConversationVoice,
  refresh: refreshConversationVoiceParticipants,
};

export const refreshFriends = (): Promise<void> => refreshFriendsOverview().then(() => undefined);

export const openInvite = openInviteCode;

/** The member menu knows only the friend record of the user. */
export const messageMember = (userId: string) => openDirectMessageWithUser(userId);

/** The profile dialog knows the profile's own direct conversation id, and looks through the summaries too. */
export const messageFromProfile = (userId: string, known: string | null) =>
  openDirectMessageWithUser(userId, { conversationId: known, searchSummaries: true });
