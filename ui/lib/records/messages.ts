import type { Id, IsoTime } from "./common";
import type { ServerEmoji } from "./servers";

export interface ReplyPreview {
  id: Id;
  authorId: Id;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  content: string;
  isDeleted: boolean;
}

export interface MessageAttachment {
  id: Id;
  fileName: string;
  contentType: string;
  sizeBytes: number;
  isImage: boolean;
  /** fallback only: downloads ask for a fresh access URL first */
  url: string;
  /** pictures only: the stored picture's size, so the timeline can keep its place before it loads */
  width?: number;
  height?: number;
}

export type ReactionKind = "unicode" | "custom";

export interface ReactionSummary {
  key: string;
  kind: ReactionKind;
  unicodeEmoji: string | null;
  customEmoji: ServerEmoji | null;
  count: number;
  reactedByCurrentUser: boolean;
}

export interface ReactionUser {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  isCurrentUser: boolean;
}

export interface ReactionDetails {
  reactions: (ReactionSummary & { users: ReactionUser[] })[];
}

export interface LinkPreview {
  url: string;
  title: string | null;
  description: string | null;
  siteName: string | null;
  imageUrl: string | null;
}

interface MessageBase {
  id: Id;
  authorId: Id;
  authorUsername: string;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  content: string;
  createdAt: IsoTime;
  editedAt: IsoTime | null;
  isDeleted: boolean;
  replyTo: ReplyPreview | null;
  attachments: MessageAttachment[];
  reactions: ReactionSummary[];
  pinnedAt: IsoTime | null;
  linkPreview: LinkPreview | null;
}

export interface ChannelMessage extends MessageBase {
  channelId: Id;
}

export interface ConversationMessage extends MessageBase {
  conversationId: Id;
}

/** The author fields a profile change may carry into held messages. */
export interface AuthorProfilePatch {
  authorDisplayName?: string;
  authorAvatarUrl?: string | null;
  authorUsername?: string;
}

export interface MessagePage<M> {
  messages: M[];
  hasMore: boolean;
  oldestId: Id | null;
}

export interface MessageContext<M> {
  messages: M[];
  hasOlder: boolean;
  messageId: Id;
}

/** A reaction is addressed by exactly one of the two members. */
export type EmojiReference = { customEmojiId: Id } | { unicodeEmoji: string };

export interface ReactionsResult {
  reactions: ReactionSummary[];
}

/** A file of a message being sent: the stored object's key and the name to show. */
export interface UploadedAttachment {
  objectKey: string;
  fileName: string;
}

export interface SendChannelMessageData {
  content: string;
  replyToMessageId: Id | null;
  attachments: UploadedAttachment[];
  linkPreview?: LinkPreview;
  suppressLinkPreview?: true;
}

export interface SendConversationMessageData {
  content: string;
  linkPreview?: LinkPreview;
  suppressLinkPreview?: true;
}

export interface MessageSearchParams {
  q: string;
  authorId?: Id;
  beforeMessageId?: Id;
  limit?: number;
}
