// The interface's side of the host bridge. Inside the desktop host the page carries a host
// flag and a bridge object injected before any script runs; in a browser both are absent and
// every operation here takes its browser fallback.

interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: { event: string; id: number; payload: unknown }) => void): Promise<() => Promise<unknown>>;
  registerCallback(fn: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __QUORVEL_HOST__?: boolean;
    __QUORVEL_BRIDGE__?: HostBridge;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__QUORVEL_BRIDGE__;
}

export function isDesktopHost(): boolean {
  return typeof window !== "undefined" && (window.__QUORVEL_HOST__ === true || window.__QUORVEL_BRIDGE__ !== undefined);
}

// Calls a host command. Resolves with its result; rejects with the host's error text (a
// string). Outside the host it rejects without calling anything.
export async function hostInvoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = bridge();
  if (!host) throw "the desktop host is not available";
  return (await host.invoke(command, prepareArgs(args))) as T;
}

// A file's bytes cross the bridge as binary, not as a JSON text of numbers.
function prepareArgs(args: Record<string, unknown>): Record<string, unknown> {
  const bytes = args.fileBytes;
  if (Array.isArray(bytes)) return { ...args, fileBytes: Uint8Array.from(bytes as number[]) };
  return args;
}

export type Unlisten = () => void;

// Subscribes to a host event; returns the unsubscribe function. Outside the host, or when the
// subscription fails, the unsubscribe function does nothing.
export async function hostListen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const host = bridge();
  if (!host) return () => {};
  try {
    const unlisten = await host.listen(event, (message) => handler(message.payload as T));
    return () => {
      void unlisten();
    };
  } catch (error) {
    console.error(`cannot listen to host event ${event}`, error);
    return () => {};
  }
}

// A channel the host calls back on (global-shortcut presses). Returns its id and a release.
export function hostChannel<T = unknown>(handler: (message: T) => void): { id: number; release: () => void } | null {
  const host = bridge();
  if (!host) return null;
  const id = host.registerCallback((message) => handler(message as T));
  return { id, release: () => host.unregisterCallback(id) };
}

export interface TrayActionPayload {
  kind: "logout" | "setPresence";
  presence: string | null;
}

export interface UpdaterProgressPayload {
  kind: "started" | "progress" | "finished" | "error";
  version: string | null;
  contentLength: number | null;
  chunkLength: number | null;
  downloadedBytes: number | null;
}

export interface AppUpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
  pubDate: string | null;
}
