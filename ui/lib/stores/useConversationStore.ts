import { create } from "zustand";
import type { AuthorProfilePatch, ConversationMessage, ConversationSummary, ReactionSummary } from "../records";
import { mapList, mapValues, mergeDefined, setEntry, type IdMap } from "./maps";
import {
  TimelineIndex,
  appendToTimeline,
  applyAuthorProfile,
  applyAuthorProfileEverywhere,
  prependTimeline,
  removeFromTimeline,
  replaceInTimeline,
  setTimeline,
  setTimelineLoading,
  type TimelineFields,
} from "./timeline";

export interface ConversationStoreFields extends TimelineFields<ConversationMessage> {
  activeConversationId: string | null;
  summaries: IdMap<ConversationSummary>;
}

export interface ConversationState extends ConversationStoreFields {
  setActiveConversation(id: string | null): void;
  setConversationSummaries(list: ConversationSummary[]): void;
  upsertConversationSummary(summary: ConversationSummary): void;
  setMessages(conversationId: string, list: ConversationMessage[], hasMore: boolean, oldestId: string | null): void;
  prependMessages(conversationId: string, older: ConversationMessage[], hasMore: boolean, oldestId: string | null): void;
  appendMessage(message: ConversationMessage): void;
  updateMessage(message: ConversationMessage): void;
  deleteMessage(conversationId: string, messageId: string): void;
  setConversationMessageReactions(conversationId: string, messageId: string, reactions: ReactionSummary[]): void;
  setLoading(conversationId: string, flag: boolean): void;
  updateUserProfile(userId: string, patch: AuthorProfilePatch): void;
  reset(): void;
}

export const conversationStoreDefaults = (): ConversationStoreFields => ({
  activeConversationId: null,
  summaries: {},
  messages: {},
  hasMore: {},
  oldestId: {},
  loading: {},
});

const index = new TimelineIndex();

function applyProfileToSummary(summary: ConversationSummary, userId: string, patch: AuthorProfilePatch): ConversationSummary {
  const members = mapList(summary.members ?? [], (member) =>
    member.userId === userId
      ? mergeDefined(member, {
          displayName: patch.authorDisplayName,
          avatarUrl: patch.authorAvatarUrl,
          username: patch.authorUsername,
        })
      : member,
  );
  const lastMessage = summary.lastMessage ? applyAuthorProfile(summary.lastMessage, userId, patch) : summary.lastMessage;
  if (members === summary.members && lastMessage === summary.lastMessage) return summary;
  return { ...summary, members, lastMessage };
}

export const useConversationStore = create<ConversationState>()((set) => ({
  ...conversationStoreDefaults(),

  setActiveConversation: (id) => set((s) => (s.activeConversationId === id ? s : { activeConversationId: id })),
  setConversationSummaries: (list) => set({ summaries: Object.fromEntries(list.map((c) => [c.id, c])) }),
  upsertConversationSummary: (summary) => set((s) => ({ summaries: setEntry(s.summaries, summary.id, summary) })),

  setMessages: (conversationId, list, hasMore, oldestId) =>
    set((s) => setTimeline(s, index, conversationId, list, hasMore, oldestId)),
  prependMessages: (conversationId, older, hasMore, oldestId) =>
    set((s) => prependTimeline(s, index, conversationId, older, hasMore, oldestId)),
  appendMessage: (message) => set((s) => appendToTimeline(s, index, message.conversationId, message) ?? s),
  updateMessage: (message) =>
    set((s) => replaceInTimeline(s, index, message.conversationId, message.id, () => message) ?? s),
  deleteMessage: (conversationId, messageId) => set((s) => removeFromTimeline(s, index, conversationId, messageId) ?? s),
  setConversationMessageReactions: (conversationId, messageId, reactions) =>
    set((s) => replaceInTimeline(s, index, conversationId, messageId, (m) => ({ ...m, reactions })) ?? s),
  setLoading: (conversationId, flag) => set((s) => setTimelineLoading(s, conversationId, flag) ?? s),

  updateUserProfile: (userId, patch) =>
    set((s) => {
      const summaries = mapValues(s.summaries, (summary) => applyProfileToSummary(summary, userId, patch));
      const messages = applyAuthorProfileEverywhere(s.messages, userId, patch);
      if (summaries === s.summaries && messages === s.messages) return s;
      return { summaries, messages };
    }),

  reset: () => {
    index.clear();
    set(conversationStoreDefaults());
  },
}));
