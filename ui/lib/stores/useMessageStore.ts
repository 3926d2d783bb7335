import { create } from "zustand";
import type { AuthorProfilePatch, ChannelMessage, JumpTarget, ReactionSummary } from "../records";
import { mapValues, mergeDefined, type IdMap } from "./maps";
import {
  TimelineIndex,
  appendToTimeline,
  applyAuthorProfileEverywhere,
  mergeNewestIntoTimeline,
  prependTimeline,
  removeFromTimeline,
  replaceInTimeline,
  setTimeline,
  setTimelineLoading,
  type TimelineFields,
} from "./timeline";

export interface MessageStoreFields extends TimelineFields<ChannelMessage> {
  replyTargets: IdMap<ChannelMessage | null>;
  pendingJumpTarget: JumpTarget | null;
  highlightedMessageId: string | null;
  jumpLoading: boolean;
}

export interface MessageState extends MessageStoreFields {
  setMessages(channelId: string, list: ChannelMessage[], hasMore: boolean, oldestId: string | null): void;
  prependMessages(channelId: string, older: ChannelMessage[], hasMore: boolean, oldestId: string | null): void;
  /**
   * Merges a freshly read newest page into the held list (after a lost connection came back);
   * `heldBefore` are the ids held when the page was asked for.
   */
  mergeNewestPage(
    channelId: string,
    newest: ChannelMessage[],
    hasMore: boolean,
    oldestId: string | null,
    heldBefore: ReadonlySet<string>,
  ): void;
  appendMessage(message: ChannelMessage): void;
  updateMessage(message: ChannelMessage): void;
  setMessageReactions(channelId: string, messageId: string, reactions: ReactionSummary[]): void;
  deleteMessage(channelId: string, messageId: string): void;
  updateAuthorProfile(userId: string, patch: AuthorProfilePatch): void;
  setLoading(channelId: string, flag: boolean): void;
  setReplyTarget(channelId: string, message: ChannelMessage | null): void;
  clearReplyTarget(channelId: string): void;
  queueJumpTarget(target: JumpTarget): void;
  clearPendingJumpTarget(): void;
  setHighlightedMessageId(id: string | null): void;
  setJumpLoading(flag: boolean): void;
  reset(): void;
}

export const messageStoreDefaults = (): MessageStoreFields => ({
  messages: {},
  hasMore: {},
  oldestId: {},
  loading: {},
  replyTargets: {},
  pendingJumpTarget: null,
  highlightedMessageId: null,
  jumpLoading: false,
});

const sameJumpTarget = (a: JumpTarget, b: JumpTarget) =>
  a.serverId === b.serverId && a.channelId === b.channelId && a.messageId === b.messageId && a.source === b.source;

const index = new TimelineIndex();

export const useMessageStore = create<MessageState>()((set) => ({
  ...messageStoreDefaults(),

  setMessages: (channelId, list, hasMore, oldestId) =>
    set((s) => setTimeline(s, index, channelId, list, hasMore, oldestId)),
  prependMessages: (channelId, older, hasMore, oldestId) =>
    set((s) => prependTimeline(s, index, channelId, older, hasMore, oldestId)),
  mergeNewestPage: (channelId, newest, hasMore, oldestId, heldBefore) =>
    set((s) => mergeNewestIntoTimeline(s, index, channelId, newest, hasMore, oldestId, heldBefore)),
  appendMessage: (message) => set((s) => appendToTimeline(s, index, message.channelId, message) ?? s),
  updateMessage: (message) =>
    set((s) => replaceInTimeline(s, index, message.channelId, message.id, () => message) ?? s),
  setMessageReactions: (channelId, messageId, reactions) =>
    set((s) => replaceInTimeline(s, index, channelId, messageId, (m) => ({ ...m, reactions })) ?? s),
  deleteMessage: (channelId, messageId) => set((s) => removeFromTimeline(s, index, channelId, messageId) ?? s),

  updateAuthorProfile: (userId, patch) =>
    set((s) => {
      const messages = applyAuthorProfileEverywhere(s.messages, userId, patch);
      const replyTargets = mapValues(s.replyTargets, (target) =>
        target && target.authorId === userId ? mergeDefined(target, patch) : target,
      );
      if (messages === s.messages && replyTargets === s.replyTargets) return s;
      return { messages, replyTargets };
    }),

  setLoading: (channelId, flag) => set((s) => setTimelineLoading(s, channelId, flag) ?? s),
  setReplyTarget: (channelId, message) =>
    set((s) =>
      Object.hasOwn(s.replyTargets, channelId) && s.replyTargets[channelId] === message
        ? s
        : { replyTargets: { ...s.replyTargets, [channelId]: message } },
    ),
  clearReplyTarget: (channelId) =>
    set((s) =>
      Object.hasOwn(s.replyTargets, channelId) && s.replyTargets[channelId] === null
        ? s
        : { replyTargets: { ...s.replyTargets, [channelId]: null } },
    ),

  queueJumpTarget: (target) =>
    set((s) =>
      s.jumpLoading && s.pendingJumpTarget && sameJumpTarget(s.pendingJumpTarget, target)
        ? s
        : { pendingJumpTarget: target, jumpLoading: true },
    ),
  clearPendingJumpTarget: () => set((s) => (s.pendingJumpTarget === null ? s : { pendingJumpTarget: null })),
  setHighlightedMessageId: (id) => set((s) => (s.highlightedMessageId === id ? s : { highlightedMessageId: id })),
  setJumpLoading: (flag) => set((s) => (s.jumpLoading === flag ? s : { jumpLoading: flag })),
  reset: () => {
    index.clear();
    set(messageStoreDefaults());
  },
}));

/** Queues a message to be scrolled to once its channel shows. */
export function queueJumpTarget(target: JumpTarget): void {
  useMessageStore.getState().queueJumpTarget(target);
}
