import { describe, expect, it } from "vitest";
import { readLatency } from "./latency";

describe("readLatency", () => {
  it.each([
    ["disconnected", null, 4, "offline", "Ping • bağlantı yok"],
    ["error", 40, 4, "offline", "Ping • bağlantı yok"],
    ["connecting", 40, 0, "neutral", "Ping • bağlanıyor"],
    ["connected", null, 3, "online", "Ping"],
    ["connected", 0, 4, "online", "Ping • 0 ms"],
    ["connected", 80, 4, "online", "Ping • 80 ms"],
    ["connected", 81, 3, "online", "Ping • 81 ms"],
    ["connected", 140, 3, "online", "Ping • 140 ms"],
    ["connected", 141, 2, "online", "Ping • 141 ms"],
    ["connected", 220, 2, "online", "Ping • 220 ms"],
    ["connected", 221, 1, "online", "Ping • 221 ms"],
  ] as const)("%s with %s ms lights %d bars", (status, latency, bars, look, tooltip) => {
    expect(readLatency(status, latency)).toEqual({ litBars: bars, look, tooltip });
  });
});
