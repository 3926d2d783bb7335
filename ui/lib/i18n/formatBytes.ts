import { formatNumber } from "./format";

const UNITS = ["KB", "MB", "GB"] as const;
const ONE_DECIMAL: Intl.NumberFormatOptions = { minimumFractionDigits: 1, maximumFractionDigits: 1 };

/**
 * "0 B", "512 B", "1.5 KB", "3.2 GB": steps of 1024, one decimal above bytes, written with the
 * current language's separators ("1,5 MB" in Turkish).
 */
export function formatBytes(count: number): string {
  if (!Number.isFinite(count) || count <= 0) return "0 B";
  if (count < 1024) return `${formatNumber(Math.round(count))} B`;
  let value = count / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${formatNumber(value, ONE_DECIMAL)} ${UNITS[unit]}`;
}
