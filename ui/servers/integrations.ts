import type { Channel } from "../core/records";

/**
 * The realtime hub and the voice engine live in their own folders, which may not be part of
 * the build yet. They are found through their public entries only; a missing operation is
 * skipped (logged), so servers work without live updates or voice.
 */

type Entry = Record<string, unknown>;
type Operation = (...args: never[]) => unknown;

const firstEntry = (modules: Record<string, Entry>): Entry => Object.values(modules)[0] ?? {};

const realtime = firstEntry(import.meta.glob<Entry>("../core/realtime/index.ts", { eager: true }));
const voice = firstEntry(import.meta.glob<Entry>("../voice/index.ts", { eager: true }));

function operation<F extends Operation>(entry: Entry, name: string): F | undefined {
  const value = entry[name];
  return typeof value === "function" ? (value as F) : undefined;
}

async function attempt(what: string, run: (() => unknown) | undefined): Promise<void> {
  if (!run) return;
  try {
    await run();
  } catch (error) {
    console.warn(`[servers] ${what} failed`, error);
  }
}

export const realtimeLink = {
  joinServer: (serverId: string) =>
    attempt("joining the server's live updates", bind(operation<(id: string) => unknown>(realtime, "joinServer"), serverId)),
  leaveServer: (serverId: string) =>
    attempt("leaving the server's live updates", bind(operation<(id: string) => unknown>(realtime, "leaveServer"), serverId)),
  leaveChannel: (channelId: string) =>
    attempt("leaving the channel's live updates", bind(operation<(id: string) => unknown>(realtime, "leaveChannel"), channelId)),
  /** Hands the hub the operation its structure events run; false when the hub offers no hook. */
  installStructureRefresh(refresh: (serverId: string) => Promise<unknown>): boolean {
    const install = operation<(handler: (serverId: string) => Promise<unknown>) => unknown>(realtime, "onServerStructureChange");
    if (!install) return false;
    install(refresh);
    return true;
  },
};

export const voiceLink = {
  joinVoiceChannel: (channel: Channel) =>
    attempt("joining the voice channel", bind(operation<(channelId: string) => unknown>(voice, "joinVoiceChannel"), channel.id)),
  leaveVoiceChannel: () => attempt("leaving voice", operation<() => unknown>(voice, "leaveVoiceChannel")),
};

function bind<A>(run: ((arg: A) => unknown) | undefined, arg: A): (() => unknown) | undefined {
  return run ? () => run(arg) : undefined;
}
