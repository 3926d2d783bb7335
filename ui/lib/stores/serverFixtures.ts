import type { Channel, ChannelCategory, PermissionName, Role, Server } from "../records";
export { member } from "./testFixtures";

// Record builders for the servers tests: only the members a case cares about differ.

export function server(extra: Partial<Server> = {}): Server {
  return {
    id: "s1",
    name: "Deep Circuit",
    ownerId: "owner",
    iconUrl: null,
    backgroundUrl: null,
    memberCount: 3,
    createdAt: "2024-01-01T00:00:00Z",
    currentUserPermissions: [],
    ...extra,
  };
}

export function role(id: string, position: number, extra: Partial<Role> = {}): Role {
  return {
    id,
    name: id,
    colorHex: null,
    permissions: [] as PermissionName[],
    position,
    isSystemDefault: false,
    displaySeparately: false,
    mentionable: false,
    ...extra,
  };
}

export function category(id: string, position: number, extra: Partial<ChannelCategory> = {}): ChannelCategory {
  return { id, serverId: "s1", name: id, position, ...extra };
}

export function channel(id: string, position: number, categoryId: string | null = null, extra: Partial<Channel> = {}): Channel {
  return {
    id,
    serverId: "s1",
    categoryId,
    name: id,
    topic: null,
    type: "text",
    position,
    effectivePermissions: [],
    ...extra,
  };
}

import { useAuthStore } from "./useAuthStore";
import { useSettingsStore } from "./useSettingsStore";

/** Signs a user in for a view test (stores only; nothing is written to storage). */
export function signInAs(id: string): void {
  useSettingsStore.getState().setLocalePreference("en");
  useAuthStore.setState({
    isAuthenticated: true,
    user: {
      id,
      username: id,
      displayName: id.toUpperCase(),
      email: `${id}@example.test`,
      avatarUrl: null,
      status: "online",
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    },
  });
}
