// Test support: the desktop host cannot run inside jsdom, so this stand-in takes the place of
// the bridge object the host injects into the page. Commands answer from a table (an unknown
// command rejects, like the real dispatcher) and events are delivered on demand.
import { onTestFinished } from "vitest";
import type { Route } from "../lib/api/testSupport";
import type { Channel, Server } from "../lib/records";

export type CommandAnswer = (args: Record<string, unknown>) => unknown;

export interface FakeHost {
  calls: { command: string; args: Record<string, unknown> }[];
  emit(event: string, payload: unknown): void;
  listeners(event: string): number;
}

export function installFakeHost(commands: Record<string, CommandAnswer> = {}): FakeHost {
  const handlers = new Map<string, Set<(message: { event: string; id: number; payload: unknown }) => void>>();
  const host: FakeHost = {
    calls: [],
    emit: (event, payload) => handlers.get(event)?.forEach((h) => h({ event, id: 1, payload })),
    listeners: (event) => handlers.get(event)?.size ?? 0,
  };
  window.__QUORVEL_BRIDGE__ = {
    invoke: async (command, args = {}) => {
      host.calls.push({ command, args });
      const answer = commands[command];
      if (!answer) throw `unknown command ${command}`;
      return answer(args);
    },
    listen: async (event, handler) => {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return async () => set.delete(handler);
    },
    registerCallback: () => 1,
    unregisterCallback: () => {},
  };
  onTestFinished(() => {
    delete window.__QUORVEL_BRIDGE__;
  });
  return host;
}

export function serverRecord(extra: Partial<Server> & { id: string }): Server {
  return {
    name: `Server ${extra.id}`,
    ownerId: "owner",
    iconUrl: null,
    backgroundUrl: null,
    memberCount: 1,
    createdAt: "2026-01-01T00:00:00Z",
    currentUserPermissions: [],
    ...extra,
  };
}

export function channelRecord(extra: Partial<Channel> & { id: string; serverId: string }): Channel {
  return { categoryId: null, name: extra.id, topic: null, type: "text", position: 0, ...extra };
}

/** What the servers feature reads when a server opens, answered for an empty server. */
export function openedServerRoutes(server: Server, channels: Channel[] = []): Record<string, Route> {
  const ok = (body: unknown): Route => () => ({ status: 200, body });
  const base = `GET /servers/${server.id}`;
  return {
    [base]: ok(server),
    [`${base}/channels/categories`]: ok([]),
    [`${base}/channels`]: ok(channels),
    [`${base}/members`]: ok([]),
    [`${base}/members/directory`]: ok({ members: [], nextCursor: null }),
    [`${base}/read-states`]: ok([]),
    [`${base}/roles`]: ok([]),
    [`${base}/commands`]: ok([]),
    [`${base}/voice-state`]: ok([]),
  };
}
