import { isDevelopmentBuild } from "../build-info";
import { useRealtimeStore } from "../stores/useRealtimeStore";
import { useServerStore } from "../stores/useServerStore";
import { groupState, joinChannel, joinConversation } from "./hub";

declare global {
  interface Window {
    /** Development builds only: lets end-to-end tests read live state no view shows yet. */
    __QUORVEL_DEV_REALTIME__?: {
      realtime(): { status: string; latencyMs: number | null; typing: unknown };
      memberStatus(serverId: string, userId: string): string | null;
      groups(): ReturnType<typeof groupState>;
      joinChannel(channelId: string): Promise<void>;
      joinConversation(conversationId: string): Promise<void>;
    };
  }
}

export function installDevHook(): void {
  if (!isDevelopmentBuild || typeof window === "undefined") return;
  window.__QUORVEL_DEV_REALTIME__ = {
    realtime: () => {
      const { status, latencyMs, typing } = useRealtimeStore.getState();
      return { status, latencyMs, typing };
    },
    memberStatus: (serverId, userId) =>
      useServerStore.getState().members[serverId]?.find((m) => m.userId === userId)?.status ?? null,
    groups: groupState,
    joinChannel,
    joinConversation,
  };
}
