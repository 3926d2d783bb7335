import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import type { HierarchyContext } from "../permissions/checks";

export function useCurrentUserId(): string | null {
  return useAuthStore((s) => s.user?.id ?? null);
}

/** What the hierarchy checks need about the signed-in user in one server. */
export function useHierarchy(serverId: string | null): HierarchyContext {
  const userId = useCurrentUserId();
  const server = useServerStore((s) => s.servers.find((x) => x.id === serverId) ?? null);
  const roles = useServerStore((s) => (serverId ? s.roles[serverId] : undefined));
  const self = useServerStore((s) => (serverId && userId ? s.members[serverId]?.find((m) => m.userId === userId) : undefined));
  return { server, userId, self: self ?? null, roles: roles ?? EMPTY };
}

const EMPTY: never[] = [];
