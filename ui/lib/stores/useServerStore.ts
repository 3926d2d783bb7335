import { create } from "zustand";
import type {
  Channel,
  ChannelCategory,
  MemberDirectoryPage,
  PresenceStatus,
  Role,
  Server,
  ServerCommand,
  ServerMember,
} from "../records";
import { mapList, mapValues, mergeDefined, removeEntry, setEntry, type IdMap } from "./maps";

export interface MemberDirectoryState {
  nextCursor: string | null;
  loading: boolean;
}

export interface ServerStoreFields {
  servers: Server[];
  activeServerId: string | null;
  categories: IdMap<ChannelCategory[]>;
  channels: IdMap<Channel[]>;
  members: IdMap<ServerMember[]>;
  memberDirectory: IdMap<ServerMember[]>;
  memberDirectoryState: IdMap<MemberDirectoryState>;
  roles: IdMap<Role[]>;
  commands: IdMap<ServerCommand[]>;
  activeChannelId: string | null;
  activeTextChannelId: string | null;
}

export interface ServerState extends ServerStoreFields {
  setServers(list: Server[]): void;
  addServer(server: Server): void;
  updateServer(server: Server): void;
  removeServer(serverId: string): void;
  setActiveServer(serverId: string | null): void;
  setCategories(serverId: string, list: ChannelCategory[]): void;
  setChannels(serverId: string, list: Channel[]): void;
  setMembers(serverId: string, list: ServerMember[]): void;
  setRoles(serverId: string, list: Role[]): void;
  setCommands(serverId: string, list: ServerCommand[]): void;
  addCategory(category: ChannelCategory): void;
  addChannel(channel: Channel): void;
  setMemberDirectoryPage(serverId: string, page: MemberDirectoryPage): void;
  appendMemberDirectoryPage(serverId: string, page: MemberDirectoryPage): void;
  setMemberDirectoryLoading(serverId: string, loading: boolean): void;
  updateMemberRoles(serverId: string, userId: string, roleIds: string[]): void;
  updateMemberMute(serverId: string, userId: string, isMuted: boolean): void;
  updateMemberTextMute(serverId: string, userId: string, isTextMuted: boolean): void;
  updateMemberTimeout(serverId: string, userId: string, timedOutUntil: string | null): void;
  updateMemberMentionsEnabled(serverId: string, userId: string, enabled: boolean): void;
  updateMemberStatus(userId: string, status: PresenceStatus): void;
  updateMemberProfile(userId: string, patch: Partial<ServerMember>): void;
  setActiveChannel(id: string | null): void;
  setActiveTextChannel(id: string | null): void;
  reset(): void;
}

export const serverStoreDefaults = (): ServerStoreFields => ({
  servers: [],
  activeServerId: null,
  categories: {},
  channels: {},
  members: {},
  memberDirectory: {},
  memberDirectoryState: {},
  roles: {},
  commands: {},
  activeChannelId: null,
  activeTextChannelId: null,
});

const PER_SERVER_MAPS = [
  "categories",
  "channels",
  "members",
  "memberDirectory",
  "memberDirectoryState",
  "roles",
  "commands",
] as const;

type Patchable = Pick<ServerStoreFields, "members" | "memberDirectory">;

/** Applies a member change to both the full list and the paged directory of one server. */
function patchMemberOf(s: Patchable, serverId: string, userId: string, patch: Partial<ServerMember>): Partial<Patchable> {
  const change = (list: ServerMember[]) => mapList(list, (m) => (m.userId === userId ? mergeDefined(m, patch) : m));
  const out: Partial<Patchable> = {};
  const members = s.members[serverId];
  if (members) {
    const next = change(members);
    if (next !== members) out.members = { ...s.members, [serverId]: next };
  }
  const directory = s.memberDirectory[serverId];
  if (directory) {
    const next = change(directory);
    if (next !== directory) out.memberDirectory = { ...s.memberDirectory, [serverId]: next };
  }
  return out;
}

function patchMemberEverywhere(s: Patchable, userId: string, patch: Partial<ServerMember>): Partial<Patchable> {
  const change = (list: ServerMember[]) => mapList(list, (m) => (m.userId === userId ? mergeDefined(m, patch) : m));
  const members = mapValues(s.members, change);
  const memberDirectory = mapValues(s.memberDirectory, change);
  const out: Partial<Patchable> = {};
  if (members !== s.members) out.members = members;
  if (memberDirectory !== s.memberDirectory) out.memberDirectory = memberDirectory;
  return out;
}

const emptyToSame = <S, P extends object>(s: S, patch: P): S | P => (Object.keys(patch).length === 0 ? s : patch);

function mergeDirectory(current: ServerMember[], incoming: ServerMember[]): ServerMember[] {
  const position = new Map<string, number>();
  current.forEach((m, i) => position.set(m.userId, i));
  const next = current.slice();
  for (const member of incoming) {
    const at = position.get(member.userId);
    if (at === undefined) {
      position.set(member.userId, next.length);
      next.push(member);
    } else {
      next[at] = member;
    }
  }
  return next;
}

export const useServerStore = create<ServerState>()((set) => ({
  ...serverStoreDefaults(),

  setServers: (list) => set({ servers: list }),
  addServer: (server) => set((s) => ({ servers: [...s.servers, server] })),
  updateServer: (server) =>
    set((s) => {
      const servers = mapList(s.servers, (existing) => (existing.id === server.id ? server : existing));
      return servers === s.servers ? s : { servers };
    }),
  removeServer: (serverId) =>
    set((s) => {
      const next: Partial<ServerStoreFields> = {};
      const servers = s.servers.filter((server) => server.id !== serverId);
      if (servers.length !== s.servers.length) next.servers = servers;
      for (const key of PER_SERVER_MAPS) {
        const map = removeEntry(s[key] as IdMap<unknown>, serverId);
        if (map !== s[key]) (next as Record<string, unknown>)[key] = map;
      }
      if (s.activeServerId === serverId) {
        next.activeServerId = null;
        next.activeChannelId = null;
        next.activeTextChannelId = null;
      }
      return emptyToSame(s, next);
    }),

  setActiveServer: (serverId) =>
    set((s) => {
      const firstText = serverId ? (s.channels[serverId]?.find((c) => c.type === "text")?.id ?? null) : null;
      return { activeServerId: serverId, activeChannelId: firstText, activeTextChannelId: firstText };
    }),

  setCategories: (serverId, list) => set((s) => ({ categories: setEntry(s.categories, serverId, list) })),
  setChannels: (serverId, list) => set((s) => ({ channels: setEntry(s.channels, serverId, list) })),
  setMembers: (serverId, list) => set((s) => ({ members: setEntry(s.members, serverId, list) })),
  setRoles: (serverId, list) => set((s) => ({ roles: setEntry(s.roles, serverId, list) })),
  setCommands: (serverId, list) => set((s) => ({ commands: setEntry(s.commands, serverId, list) })),
  addCategory: (category) =>
    set((s) => ({
      categories: { ...s.categories, [category.serverId]: [...(s.categories[category.serverId] ?? []), category] },
    })),
  addChannel: (channel) =>
    set((s) => ({
      channels: { ...s.channels, [channel.serverId]: [...(s.channels[channel.serverId] ?? []), channel] },
    })),

  setMemberDirectoryPage: (serverId, page) =>
    set((s) => ({
      memberDirectory: { ...s.memberDirectory, [serverId]: page.members ?? [] },
      memberDirectoryState: { ...s.memberDirectoryState, [serverId]: { nextCursor: page.nextCursor ?? null, loading: false } },
    })),
  appendMemberDirectoryPage: (serverId, page) =>
    set((s) => ({
      memberDirectory: {
        ...s.memberDirectory,
        [serverId]: mergeDirectory(s.memberDirectory[serverId] ?? [], page.members ?? []),
      },
      memberDirectoryState: { ...s.memberDirectoryState, [serverId]: { nextCursor: page.nextCursor ?? null, loading: false } },
    })),
  setMemberDirectoryLoading: (serverId, loading) =>
    set((s) => {
      const current = s.memberDirectoryState[serverId];
      if (current && current.loading === loading) return s;
      return {
        memberDirectoryState: {
          ...s.memberDirectoryState,
          [serverId]: { nextCursor: current?.nextCursor ?? null, loading },
        },
      };
    }),

  updateMemberRoles: (serverId, userId, roleIds) => set((s) => emptyToSame(s, patchMemberOf(s, serverId, userId, { roleIds }))),
  updateMemberMute: (serverId, userId, isMuted) => set((s) => emptyToSame(s, patchMemberOf(s, serverId, userId, { isMuted }))),
  updateMemberTextMute: (serverId, userId, isTextMuted) =>
    set((s) => emptyToSame(s, patchMemberOf(s, serverId, userId, { isTextMuted }))),
  updateMemberTimeout: (serverId, userId, timedOutUntil) =>
    set((s) => emptyToSame(s, patchMemberOf(s, serverId, userId, { timedOutUntil }))),
  updateMemberMentionsEnabled: (serverId, userId, enabled) =>
    set((s) => emptyToSame(s, patchMemberOf(s, serverId, userId, { mentionsEnabled: enabled }))),
  updateMemberStatus: (userId, status) => set((s) => emptyToSame(s, patchMemberEverywhere(s, userId, { status }))),
  updateMemberProfile: (userId, patch) => set((s) => emptyToSame(s, patchMemberEverywhere(s, userId, patch))),

  setActiveChannel: (id) => set((s) => (s.activeChannelId === id ? s : { activeChannelId: id })),
  setActiveTextChannel: (id) => set((s) => (s.activeTextChannelId === id ? s : { activeTextChannelId: id })),
  reset: () => set(serverStoreDefaults()),
}));
