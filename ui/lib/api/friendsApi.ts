import type { FriendsOverview, UserSearchResult } from "../records";
import { api } from "./client";
import { path } from "./path";

const data = <T>(p: Promise<{ data: T }>) => p.then((r) => r.data);
const none = (p: Promise<unknown>) => p.then(() => undefined);

export const friendsApi = {
  getOverview: () => data(api.get<FriendsOverview>("/friends")),
  search: (q: string) => data(api.get<UserSearchResult[]>("/friends/search", { params: { q } })),
  sendRequest: (userId: string) => data(api.post<unknown>("/friends/requests", { targetUserId: userId })),
  acceptRequest: (friendshipId: string) => data(api.post<unknown>(path`/friends/requests/${friendshipId}/accept`)),
  rejectRequest: (friendshipId: string) => none(api.post(path`/friends/requests/${friendshipId}/reject`)),
  cancelRequest: (friendshipId: string) => none(api.delete(path`/friends/requests/${friendshipId}`)),
  removeFriend: (userId: string) => none(api.delete(path`/friends/${userId}`)),
  blockUser: (userId: string) => data(api.post<unknown>("/friends/blocks", { targetUserId: userId })),
  unblockUser: (userId: string) => none(api.delete(path`/friends/blocks/${userId}`)),
};
