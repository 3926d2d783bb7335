// Test support: the desktop host cannot run inside jsdom, so this stand-in takes the place of
// the bridge object the host injects into the page. Commands answer from a table (an unknown
// command rejects, like the real dispatcher) and events are delivered on demand.
import { onTestFinished } from "vitest";
import type { Channel, Server } from "../records";
import { features } from "./features";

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

/**
 * Runs a test with the feature folders' operations replaced (absent unless given), so a
 * shell test keeps testing the shell however many features have landed.
 */
export function replaceFeatures(replacement: {
  [Area in keyof typeof features]?: Partial<(typeof features)[Area]>;
} = {}): void {
  const saved = Object.fromEntries(Object.entries(features).map(([area, ops]) => [area, { ...ops }]));
  for (const [area, ops] of Object.entries(features)) {
    for (const name of Object.keys(ops)) (ops as Record<string, unknown>)[name] = undefined;
    Object.assign(ops, (replacement as Record<string, object | undefined>)[area] ?? {});
  }
  onTestFinished(() => {
    for (const [area, ops] of Object.entries(saved)) Object.assign((features as Record<string, object>)[area]!, ops);
  });
}
