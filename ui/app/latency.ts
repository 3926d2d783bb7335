import type { RealtimeStatus } from "../lib/stores/useRealtimeStore";

export type LatencyLook = "offline" | "neutral" | "online";

export interface LatencyReading {
  litBars: number;
  look: LatencyLook;
  tooltip: string;
}

/** Bar heights in pixels, weakest first. */
export const LATENCY_BAR_HEIGHTS = [5, 8, 11, 14] as const;

/** How the user dock draws the hub's health; the tooltip is a fixed Turkish text in every language. */
export function readLatency(status: RealtimeStatus, latencyMs: number | null): LatencyReading {
  if (status === "disconnected" || status === "error") return { litBars: 4, look: "offline", tooltip: "Ping • bağlantı yok" };
  if (status === "connecting") return { litBars: 0, look: "neutral", tooltip: "Ping • bağlanıyor" };
  if (latencyMs === null || !Number.isFinite(latencyMs)) return { litBars: 3, look: "online", tooltip: "Ping" };
  const ms = Math.max(0, Math.round(latencyMs));
  const litBars = ms <= 80 ? 4 : ms <= 140 ? 3 : ms <= 220 ? 2 : 1;
  return { litBars, look: "online", tooltip: `Ping • ${ms} ms` };
}
