import type { Id, IsoTime, PresenceStatus } from "./common";
import type { ConversationMessage } from "./messages";

export type ConversationType = "direct" | "group";

export interface ConversationMember {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: PresenceStatus;
  isOwner: boolean;
}

export interface ConversationSummary {
  id: Id;
  type: ConversationType;
  name: string | null;
  members: ConversationMember[];
  lastMessage: ConversationMessage | null;
  lastMessageAt: IsoTime | null;
  updatedAt: IsoTime;
}

export interface Friend {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: PresenceStatus;
  directConversationId: Id | null;
  friendsSince: IsoTime | null;
}

export interface FriendRequestUser {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: PresenceStatus;
}

export interface FriendRequest {
  friendshipId: Id;
  createdAt: IsoTime;
  user: FriendRequestUser;
}

export interface BlockedUser {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
}

export interface FriendsOverview {
  friends: Friend[];
  incomingRequests: FriendRequest[];
  outgoingRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  blockedByUsers: BlockedUser[];
}

export type RelationshipState = "none" | "friends" | "incoming" | "outgoing" | "blocked" | "rejected";

export interface UserSearchResult {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: PresenceStatus;
  relationshipState: RelationshipState;
  friendshipId: Id | null;
}

export interface ProfileSummary {
  userId: Id;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: PresenceStatus;
  isBot: boolean;
  isCurrentUser: boolean;
  isFriend: boolean;
  friendsSince: IsoTime | null;
  directConversationId: Id | null;
  mutualServers: { serverId: Id; name: string; iconUrl: string | null; memberCount: number }[];
  mutualFriends: { userId: Id; username: string; displayName: string; avatarUrl: string | null }[];
}

export interface UserNote {
  content: string | null;
}

/** A person the friends workspace can open a direct conversation with. */
export interface DirectContact {
  userId: Id;
  username?: string;
  displayName?: string;
  avatarUrl?: string | null;
  directConversationId: Id | null;
}

/** Newest first by last message time, falling back to the last update. */
export function conversationActivityTime(summary: Pick<ConversationSummary, "lastMessageAt" | "updatedAt">): string {
  return summary.lastMessageAt ?? summary.updatedAt;
}
