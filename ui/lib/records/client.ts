import type { Id } from "./common";

export interface TypingEntry {
  /** the channel, or the conversation id for conversations */
  channelId: Id;
  userId: Id;
  username: string;
  displayName: string;
}

export type JumpSource = "notification" | (string & {});

export interface JumpTarget {
  serverId: Id;
  channelId: Id;
  messageId: Id;
  source: JumpSource;
}
