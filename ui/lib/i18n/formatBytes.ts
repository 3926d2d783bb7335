const UNITS = ["KB", "MB", "GB"] as const;

/** "0 B", "512 B", "1.5 KB", "3.2 GB": steps of 1024, one decimal above bytes. */
export function formatBytes(count: number): string {
  if (!Number.isFinite(count) || count <= 0) return "0 B";
  if (count < 1024) return `${Math.round(count)} B`;
  let value = count / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(1)} ${UNITS[unit]}`;
}
