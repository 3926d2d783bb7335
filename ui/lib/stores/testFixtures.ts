import type { ChannelMessage, ConversationMessage, NotificationItem, ServerMember, VoiceParticipant } from "../records";

// Small record builders for store tests: only the members a case cares about differ.

export function channelMessage(id: string, extra: Partial<ChannelMessage> = {}): ChannelMessage {
  return {
    id,
    channelId: "c1",
    authorId: "u1",
    authorUsername: "ada",
    authorDisplayName: "Ada",
    authorAvatarUrl: null,
    content: `message ${id}`,
    createdAt: "2024-05-01T10:00:00Z",
    editedAt: null,
    isDeleted: false,
    replyTo: null,
    attachments: [],
    reactions: [],
    pinnedAt: null,
    linkPreview: null,
    ...extra,
  };
}

export function conversationMessage(id: string, extra: Partial<ConversationMessage> = {}): ConversationMessage {
  const { channelId: _ignored, ...base } = channelMessage(id);
  void _ignored;
  return { ...base, conversationId: "d1", ...extra };
}

export function member(userId: string, extra: Partial<ServerMember> = {}): ServerMember {
  return {
    userId,
    username: userId,
    displayName: userId.toUpperCase(),
    nickname: null,
    avatarUrl: null,
    status: "online",
    roleIds: [],
    isMuted: false,
    isTextMuted: false,
    timedOutUntil: null,
    mentionsEnabled: true,
    isBot: false,
    joinedAt: "2024-01-01T00:00:00Z",
    ...extra,
  };
}

export function notification(id: string, extra: Partial<NotificationItem> = {}): NotificationItem {
  return {
    id,
    type: "channelTag",
    rawType: "user_tagged",
    actorId: null,
    actorDisplayName: null,
    actorAvatarUrl: null,
    friendshipId: null,
    serverId: "s1",
    serverName: null,
    channelId: "c1",
    channelName: null,
    messageId: null,
    conversationId: null,
    conversationName: null,
    conversationMessageId: null,
    title: null,
    body: null,
    preview: null,
    isRead: false,
    createdAt: "2024-05-01T10:00:00Z",
    readAt: null,
    ...extra,
  };
}

export function participant(userId: string, extra: Partial<VoiceParticipant> = {}): VoiceParticipant {
  return {
    userId,
    displayName: userId,
    avatarUrl: null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
    ...extra,
  };
}
