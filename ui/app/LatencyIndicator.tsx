import { useRealtimeStore } from "../lib/stores/useRealtimeStore";
import { LATENCY_BAR_HEIGHTS, readLatency } from "./latency";
import "./LatencyIndicator.css";

/** Four signal bars for the live connection's round trip. */
export function LatencyIndicator() {
  const status = useRealtimeStore((s) => s.status);
  const latencyMs = useRealtimeStore((s) => s.latencyMs);
  const reading = readLatency(status, latencyMs);
  return (
    <span
      className={`latency-indicator is-${reading.look}`}
      title={reading.tooltip}
      role="img"
      aria-label={reading.tooltip}
      data-lit={reading.litBars}
    >
      {LATENCY_BAR_HEIGHTS.map((height, index) => (
        <span key={height} className={index < reading.litBars ? "latency-bar is-lit" : "latency-bar"} style={{ height }} />
      ))}
    </span>
  );
}
