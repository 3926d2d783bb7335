import { isDesktopHost } from "../../../lib/bridge";
import type { MediaEngineFactory } from "./mediaEngine";

export class NoMediaEngineError extends Error {
  constructor() {
    super("neither WebRTC nor the desktop host's media plane is available");
    this.name = "NoMediaEngineError";
  }
}

/**
 * Which media plane carries the room, decided by what this page can do: its own WebRTC when
 * present (any browser), else the desktop host's native plane when the bridge is there.
 */
export function pickMediaEngine(capabilities: { webRtc: boolean; hostBridge: boolean }): "page" | "host" | null {
  if (capabilities.webRtc) return "page";
  if (capabilities.hostBridge) return "host";
  return null;
}

export const defaultMediaEngineFactory: MediaEngineFactory = async (events) => {
  const choice = pickMediaEngine({
    webRtc: typeof globalThis.RTCPeerConnection === "function",
    hostBridge: isDesktopHost(),
  });
  if (choice === "page") {
    const { createPageEngine } = await import("./pageEngine");
    return createPageEngine(events);
  }
  if (choice === "host") {
    const { createHostEngine } = await import("./hostEngine");
    return createHostEngine(events);
  }
  throw new NoMediaEngineError();
};
