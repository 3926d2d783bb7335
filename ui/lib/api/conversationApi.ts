import type {
  ConversationMessage,
  ConversationSummary,
  EmojiReference,
  MessagePage,
  ReactionDetails,
  ReactionsResult,
  SendConversationMessageData,
  VoiceJoinResult,
  VoiceParticipantEntry,
} from "../records";
import { api } from "./client";
import { path } from "./path";

const data = <T>(p: Promise<{ data: T }>) => p.then((r) => r.data);
const none = (p: Promise<unknown>) => p.then(() => undefined);

export const MESSAGE_PAGE_SIZE = 50;

/** Exactly one member addresses the emoji: the custom emoji's id, or the unicode text. */
export function emojiReference(emoji: { customEmojiId?: string | null; unicodeEmoji?: string | null }): EmojiReference {
  return emoji.customEmojiId ? { customEmojiId: emoji.customEmojiId } : { unicodeEmoji: emoji.unicodeEmoji ?? "" };
}

export function sendBody(body: SendConversationMessageData): SendConversationMessageData {
  const out: SendConversationMessageData = { content: body.content };
  if (body.linkPreview) out.linkPreview = body.linkPreview;
  if (body.suppressLinkPreview === true) out.suppressLinkPreview = true;
  return out;
}

export const conversationApi = {
  getAll: () => data(api.get<ConversationSummary[]>("/conversations")),
  getConversation: (conversationId: string) => data(api.get<ConversationSummary>(path`/conversations/${conversationId}`)),
  createDirectConversation: (userId: string) => data(api.post<ConversationSummary>(path`/conversations/direct/${userId}`)),
  createGroupConversation: (body: { memberUserIds: string[]; name?: string }) =>
    data(
      api.post<ConversationSummary>("/conversations/group", {
        memberUserIds: body.memberUserIds,
        ...(body.name ? { name: body.name } : {}),
      }),
    ),
  addMembers: (conversationId: string, body: { userIds: string[]; name?: string }) =>
    data(
      api.post<ConversationSummary>(path`/conversations/${conversationId}/members`, {
        userIds: body.userIds,
        ...(body.name ? { name: body.name } : {}),
      }),
    ),
  updateConversation: (conversationId: string, body: { name: string }) =>
    data(api.patch<ConversationSummary>(path`/conversations/${conversationId}`, { name: body.name })),
  getMessages: (conversationId: string, before?: string | null, limit: number = MESSAGE_PAGE_SIZE) =>
    data(
      api.get<MessagePage<ConversationMessage>>(path`/conversations/${conversationId}/messages`, {
        params: before ? { before, limit } : { limit },
      }),
    ),
  sendMessage: (conversationId: string, body: SendConversationMessageData) =>
    data(api.post<ConversationMessage>(path`/conversations/${conversationId}/messages`, sendBody(body))),
  reportMessage: (conversationId: string, messageId: string, body?: { reason?: string }) =>
    none(api.post(path`/conversations/${conversationId}/messages/${messageId}/report`, body?.reason ? { reason: body.reason } : {})),
  clearAllReactions: (conversationId: string, messageId: string) =>
    none(api.delete(path`/conversations/${conversationId}/messages/${messageId}/reactions`)),
  getReactionDetails: (conversationId: string, messageId: string, emoji: EmojiReference) =>
    data(
      api.get<ReactionDetails>(path`/conversations/${conversationId}/messages/${messageId}/reactions/details`, {
        params: emoji,
      }),
    ),
  addReaction: (conversationId: string, messageId: string, emoji: EmojiReference) =>
    data(api.put<ReactionsResult>(path`/conversations/${conversationId}/messages/${messageId}/reactions/me`, emoji)),
  removeReaction: (conversationId: string, messageId: string, emoji: EmojiReference) =>
    data(
      api.delete<ReactionsResult>(path`/conversations/${conversationId}/messages/${messageId}/reactions/me`, { data: emoji }),
    ),
  joinVoice: (conversationId: string) => data(api.post<VoiceJoinResult>(path`/conversations/${conversationId}/voice/join`)),
  leaveVoice: (conversationId: string) => none(api.post(path`/conversations/${conversationId}/voice/leave`)),
  getVoiceParticipants: (conversationId: string) =>
    data(api.get<VoiceParticipantEntry[]>(path`/conversations/${conversationId}/voice/participants`)),
  pingVoice: (conversationId: string) => none(api.post(path`/conversations/${conversationId}/voice/ping`)),
};
