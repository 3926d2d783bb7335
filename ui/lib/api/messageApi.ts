import type {
  ChannelMessage,
  ChannelReadState,
  EmojiReference,
  LinkPreview,
  MessageContext,
  MessagePage,
  MessageSearchParams,
  ReactionDetails,
  ReactionsResult,
  SendChannelMessageData,
  UploadFileDescriptor,
  UploadSession,
  VoiceJoinResult,
} from "../records";
import { api } from "./client";
import { MESSAGE_PAGE_SIZE } from "./conversationApi";
import { path } from "./path";

const data = <T>(p: Promise<{ data: T }>) => p.then((r) => r.data);
const none = (p: Promise<unknown>) => p.then(() => undefined);

/** Pins arrive as a bare list or wrapped in `messages` or `items`; anything else is no pins. */
export function readPinnedList(body: unknown): ChannelMessage[] {
  if (Array.isArray(body)) return body as ChannelMessage[];
  if (typeof body === "object" && body !== null) {
    const wrapped = body as { messages?: unknown; items?: unknown };
    if (Array.isArray(wrapped.messages)) return wrapped.messages as ChannelMessage[];
    if (Array.isArray(wrapped.items)) return wrapped.items as ChannelMessage[];
  }
  return [];
}

/** Pin and unpin may answer with an empty body. */
const messageOrNull = (body: unknown): ChannelMessage | null =>
  typeof body === "object" && body !== null && typeof (body as { id?: unknown }).id === "string"
    ? (body as ChannelMessage)
    : null;

export const messageApi = {
  getMessages: (channelId: string, before?: string | null, limit: number = MESSAGE_PAGE_SIZE) =>
    data(
      api.get<MessagePage<ChannelMessage>>(path`/channels/${channelId}/messages`, {
        params: before ? { before, limit } : { limit },
      }),
    ),
  getMessageContext: (channelId: string, messageId: string, before = 25, after = 25) =>
    data(
      api.get<MessageContext<ChannelMessage>>(path`/channels/${channelId}/messages/${messageId}/context`, {
        params: { before, after },
      }),
    ),
  send: (channelId: string, body: SendChannelMessageData) => {
    const out: Record<string, unknown> = {
      content: body.content,
      replyToMessageId: body.replyToMessageId ?? null,
      attachments: body.attachments ?? [],
    };
    if (body.linkPreview) out.linkPreview = body.linkPreview;
    if (body.suppressLinkPreview === true) out.suppressLinkPreview = true;
    return none(api.post(path`/channels/${channelId}/messages`, out));
  },
  executeCommand: (channelId: string, body: { commandId: string; rawInput: string }) =>
    none(
      api.post(path`/channels/${channelId}/interactions/commands`, { commandId: body.commandId, rawInput: body.rawInput }),
    ),
  edit: (channelId: string, messageId: string, content: string, options: { suppressLinkPreview?: boolean } = {}) =>
    data(
      api.patch<ChannelMessage>(path`/channels/${channelId}/messages/${messageId}`, {
        content,
        ...(options.suppressLinkPreview === true ? { suppressLinkPreview: true } : {}),
      }),
    ),
  delete: (channelId: string, messageId: string) => none(api.delete(path`/channels/${channelId}/messages/${messageId}`)),
  report: (channelId: string, messageId: string, body?: { reason?: string }) =>
    none(api.post(path`/channels/${channelId}/messages/${messageId}/report`, body?.reason ? { reason: body.reason } : {})),
  createAttachmentUploadSession: (channelId: string, file: UploadFileDescriptor) =>
    data(
      api.post<UploadSession>(path`/channels/${channelId}/messages/attachments/upload-session`, {
        fileName: file.fileName,
        contentType: file.contentType,
        size: file.size,
      }),
    ),
  getAttachmentAccessUrl: (channelId: string, messageId: string, attachmentId: string) =>
    data(
      api.get<{ url: string }>(path`/channels/${channelId}/messages/${messageId}/attachments/${attachmentId}/access-url`),
    ),
  clearAllReactions: (channelId: string, messageId: string) =>
    none(api.delete(path`/channels/${channelId}/messages/${messageId}/reactions`)),
  getReactionDetails: (channelId: string, messageId: string, emoji: EmojiReference) =>
    data(api.get<ReactionDetails>(path`/channels/${channelId}/messages/${messageId}/reactions/details`, { params: emoji })),
  addReaction: (channelId: string, messageId: string, emoji: EmojiReference) =>
    data(api.put<ReactionsResult>(path`/channels/${channelId}/messages/${messageId}/reactions/me`, emoji)),
  removeReaction: (channelId: string, messageId: string, emoji: EmojiReference) =>
    data(api.delete<ReactionsResult>(path`/channels/${channelId}/messages/${messageId}/reactions/me`, { data: emoji })),
  removeUserReaction: (channelId: string, messageId: string, userId: string, emoji: EmojiReference) =>
    data(
      api.delete<ReactionsResult>(path`/channels/${channelId}/messages/${messageId}/reactions/users/${userId}`, {
        data: emoji,
      }),
    ),
  updateReadState: (channelId: string, body: { lastReadMessageId: string }) =>
    data(api.put<ChannelReadState>(path`/channels/${channelId}/read-state`, { lastReadMessageId: body.lastReadMessageId })),
  getPins: async (channelId: string) => readPinnedList((await api.get<unknown>(path`/channels/${channelId}/pins`)).data),
  pin: async (channelId: string, messageId: string) =>
    messageOrNull((await api.put<unknown>(path`/channels/${channelId}/messages/${messageId}/pin`)).data),
  unpin: async (channelId: string, messageId: string) =>
    messageOrNull((await api.delete<unknown>(path`/channels/${channelId}/messages/${messageId}/pin`)).data),
  search: (channelId: string, query: MessageSearchParams) => {
    const params: Record<string, string | number> = { q: query.q };
    if (query.authorId) params.authorId = query.authorId;
    if (query.beforeMessageId) params.beforeMessageId = query.beforeMessageId;
    if (query.limit !== undefined) params.limit = query.limit;
    return data(api.get<unknown>(path`/channels/${channelId}/messages/search`, { params }));
  },
};

/** Server voice channels are joined through the shared client directly. */
export const channelVoiceApi = {
  join: (channelId: string) => data(api.post<VoiceJoinResult>(path`/channels/${channelId}/voice/join`)),
  leave: (channelId: string) => none(api.post(path`/channels/${channelId}/voice/leave`)),
};

export const linkPreviewApi = {
  resolve: (url: string, signal?: AbortSignal) =>
    data(api.post<LinkPreview>("/link-previews/resolve", { url }, signal ? { signal } : {})),
};
