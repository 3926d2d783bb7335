import { create } from "zustand";
import type {
  BlockedUser,
  Friend,
  FriendRequest,
  FriendsOverview,
  PresenceStatus,
  UserSearchResult,
} from "../records";
import { listOrEmpty } from "../records";
import { mapList, mergeDefined } from "./maps";

export interface FriendsFields {
  friends: Friend[];
  incomingRequests: FriendRequest[];
  outgoingRequests: FriendRequest[];
  blockedUsers: BlockedUser[];
  blockedByUsers: BlockedUser[];
  overviewLoaded: boolean;
  overviewLoading: boolean;
  searchQuery: string;
  searchResults: UserSearchResult[];
  searchLoading: boolean;
}

export interface UserProfilePatch {
  displayName?: string;
  avatarUrl?: string | null;
  username?: string;
}

export interface FriendsState extends FriendsFields {
  applyOverview(overview: FriendsOverview): void;
  setOverviewLoading(loading: boolean): void;
  updateFriendStatus(userId: string, status: PresenceStatus): void;
  updateUserProfile(userId: string, patch: UserProfilePatch): void;
  removeFriend(userId: string): void;
  setSearchQuery(query: string): void;
  setSearchResults(results: UserSearchResult[]): void;
  setSearchLoading(loading: boolean): void;
  clearSearch(): void;
  reset(): void;
}

export const friendsDefaults = (): FriendsFields => ({
  friends: [],
  incomingRequests: [],
  outgoingRequests: [],
  blockedUsers: [],
  blockedByUsers: [],
  overviewLoaded: false,
  overviewLoading: false,
  searchQuery: "",
  searchResults: [],
  searchLoading: false,
});

export const useFriendsStore = create<FriendsState>()((set) => ({
  ...friendsDefaults(),

  applyOverview: (overview) =>
    set({
      friends: listOrEmpty(overview.friends),
      incomingRequests: listOrEmpty(overview.incomingRequests),
      outgoingRequests: listOrEmpty(overview.outgoingRequests),
      blockedUsers: listOrEmpty(overview.blockedUsers),
      blockedByUsers: listOrEmpty(overview.blockedByUsers),
      overviewLoaded: true,
      overviewLoading: false,
    }),
  setOverviewLoading: (loading) => set((s) => (s.overviewLoading === loading ? s : { overviewLoading: loading })),
  updateFriendStatus: (userId, status) =>
    set((s) => {
      const friends = mapList(s.friends, (f) => (f.userId === userId ? mergeDefined(f, { status }) : f));
      return friends === s.friends ? s : { friends };
    }),
  updateUserProfile: (userId, patch) =>
    set((s) => {
      const forUser = <T extends { userId: string }>(list: T[]) =>
        mapList(list, (item) => (item.userId === userId ? mergeDefined(item, patch as Partial<T>) : item));
      const forRequests = (list: FriendRequest[]) =>
        mapList(list, (r) => {
          if (r.user?.userId !== userId) return r;
          const user = mergeDefined(r.user, patch);
          return user === r.user ? r : { ...r, user };
        });
      const next = {
        friends: forUser(s.friends),
        incomingRequests: forRequests(s.incomingRequests),
        outgoingRequests: forRequests(s.outgoingRequests),
        blockedUsers: forUser(s.blockedUsers),
        blockedByUsers: forUser(s.blockedByUsers),
        searchResults: forUser(s.searchResults),
      };
      const changed = (Object.keys(next) as (keyof typeof next)[]).some((k) => next[k] !== s[k]);
      return changed ? next : s;
    }),
  removeFriend: (userId) =>
    set((s) => {
      const friends = s.friends.filter((f) => f.userId !== userId);
      return friends.length === s.friends.length ? s : { friends };
    }),
  setSearchQuery: (query) => set((s) => (s.searchQuery === query ? s : { searchQuery: query })),
  setSearchResults: (results) => set({ searchResults: results }),
  setSearchLoading: (loading) => set((s) => (s.searchLoading === loading ? s : { searchLoading: loading })),
  clearSearch: () => set({ searchQuery: "", searchResults: [], searchLoading: false }),
  reset: () => set(friendsDefaults()),
}));
