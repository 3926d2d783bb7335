import type { ComponentType } from "react";
import type { Channel, Server } from "../records";

/**
 * The shell frames panels and calls operations that live in feature folders (the realtime
 * hub, presence, servers, voice, chat). The shell is built before some of them, so each is looked
 * up by its folder's public entry and its published names; a folder that is not part of the
 * build yet leaves its operations to the fallbacks below and its panels to placeholders.
 * Nothing here reaches into a feature's internals.
 */

type AsyncOp<A extends unknown[] = []> = (...args: A) => Promise<unknown> | unknown;

export interface RealtimeFeature {
  startSignalR: AsyncOp;
  stopSignalR: AsyncOp;
  restartSignalR: AsyncOp;
  joinServer: AsyncOp<[serverId: string]>;
}

export interface PresenceFeature {
  setPresence: AsyncOp<[value: string]>;
  PresenceControl: ComponentType;
}

export interface ServersFeature {
  openServer: AsyncOp<[server: Server]>;
  selectChannel: AsyncOp<[channel: Channel]>;
  loadServerSnapshot: (serverId: string) => Promise<Channel[] | unknown>;
  ServerDock: ComponentType;
  ChannelPanel: ComponentType;
  /** The servers' dialog state; the empty workspace opens the create-or-join dialog through it. */
  useServersUi: { getState(): { openCreateOrJoin(): void } };
}

export interface VoiceResumeRecord {
  scope: "channel" | "conversation";
  roomId: string;
  serverId: string | null;
}

export interface VoiceFeature {
  readVoiceResumeRecord: () => VoiceResumeRecord | null | undefined;
  joinConversationVoice: AsyncOp<[conversationId: string]>;
  leaveActiveVoiceSession: AsyncOp;
  refreshConversationVoiceParticipants: AsyncOp<[conversationId: string]>;
}

export interface ChatFeature {
  /** The centre of a server while a text channel is open. */
  ChannelChatPanel: ComponentType<{ channel: Channel; focusText: string; memberCount: number }>;
}

type Loaded<T> = Partial<Record<keyof T, unknown>>;

function entryOf<T>(modules: Record<string, Loaded<T>>): Loaded<T> {
  return Object.values(modules)[0] ?? {};
}

const realtime = entryOf<RealtimeFeature>(import.meta.glob("../realtime/index.ts", { eager: true }));
const presence = entryOf<PresenceFeature>(import.meta.glob("../presence/index.ts", { eager: true }));
const servers = entryOf<ServersFeature>(import.meta.glob("../../servers/index.ts", { eager: true }));
const voice = entryOf<VoiceFeature>(import.meta.glob("../../voice/index.ts", { eager: true }));
const chat = entryOf<ChatFeature>(import.meta.glob("../../chat/index.ts", { eager: true }));

function pick<T, K extends keyof T>(module: Loaded<T>, name: K): T[K] | undefined {
  const value = module[name];
  return typeof value === "function" || (typeof value === "object" && value !== null) ? (value as T[K]) : undefined;
}

export const features = {
  realtime: {
    startSignalR: pick(realtime, "startSignalR"),
    stopSignalR: pick(realtime, "stopSignalR"),
    restartSignalR: pick(realtime, "restartSignalR"),
    joinServer: pick(realtime, "joinServer"),
  },
  presence: {
    setPresence: pick(presence, "setPresence"),
    PresenceControl: pick(presence, "PresenceControl"),
  },
  servers: {
    openServer: pick(servers, "openServer"),
    selectChannel: pick(servers, "selectChannel"),
    loadServerSnapshot: pick(servers, "loadServerSnapshot"),
    ServerDock: pick(servers, "ServerDock"),
    ChannelPanel: pick(servers, "ChannelPanel"),
    useServersUi: pick(servers, "useServersUi"),
  },
  voice: {
    readVoiceResumeRecord: pick(voice, "readVoiceResumeRecord"),
    joinConversationVoice: pick(voice, "joinConversationVoice"),
    leaveActiveVoiceSession: pick(voice, "leaveActiveVoiceSession"),
    refreshConversationVoiceParticipants: pick(voice, "refreshConversationVoiceParticipants"),
  },
  chat: {
    ChannelChatPanel: pick(chat, "ChannelChatPanel"),
  },
};
