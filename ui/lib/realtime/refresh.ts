import { authorizedFetch, restBaseUrl } from "../api";
import { path } from "../api/path";
import type { ConversationSummary, FriendsOverview } from "../records";
import { useConversationStore } from "../stores/useConversationStore";
import { useFriendsStore } from "../stores/useFriendsStore";

// The reloads that hub events trigger. Each ignores failures: a missed reload is repaired by
// the next event or the next time the view loads.

async function fetchJson(url: string, init?: RequestInit, margin?: number): Promise<unknown> {
  try {
    const response = await authorizedFetch(url, init, margin === undefined ? {} : { minValiditySeconds: margin });
    if (!response?.ok) return undefined;
    return await response.json();
  } catch (error) {
    console.warn(`reloading ${url} after a live update failed`, error);
    return undefined;
  }
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

export async function refreshFriends(): Promise<void> {
  const body = await fetchJson(`${restBaseUrl}/friends`);
  if (!isObject(body)) return;
  const list = (name: string) => (Array.isArray(body[name]) ? (body[name] as never[]) : []);
  const overview: FriendsOverview = {
    friends: list("friends"),
    incomingRequests: list("incomingRequests"),
    outgoingRequests: list("outgoingRequests"),
    blockedUsers: list("blockedUsers"),
    blockedByUsers: list("blockedByUsers"),
  };
  useFriendsStore.getState().applyOverview(overview);
}

export async function refreshConversation(conversationId: string): Promise<void> {
  const body = await fetchJson(`${restBaseUrl}${path`/conversations/${conversationId}`}`);
  if (!isObject(body) || typeof body.id !== "string") return;
  useConversationStore.getState().upsertConversationSummary(body as unknown as ConversationSummary);
}

/** Marks one notification read on the service without telling the user anything. */
export async function quietMarkRead(notificationId: string): Promise<void> {
  try {
    await authorizedFetch(
      `${restBaseUrl}/notifications/read`,
      { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ notificationIds: [notificationId] }) },
      { minValiditySeconds: 30 },
    );
  } catch (error) {
    console.warn("marking a notification read failed", error);
  }
}
