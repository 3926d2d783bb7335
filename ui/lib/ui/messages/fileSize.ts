import { formatNumber } from "../../i18n";

const ONE_DECIMAL: Intl.NumberFormatOptions = { minimumFractionDigits: 1, maximumFractionDigits: 1, useGrouping: false };
const WHOLE: Intl.NumberFormatOptions = { useGrouping: false };

/** "1023 B", "1.5 KB", "5.0 MB": attachment sizes, never beyond megabytes (uploads stop at 25 MB). */
export function fileSizeText(bytes: number): string {
  if (bytes < 1024) return `${formatNumber(bytes, WHOLE)} B`;
  if (bytes < 1048576) return `${formatNumber(bytes / 1024, ONE_DECIMAL)} KB`;
  return `${formatNumber(bytes / 1048576, ONE_DECIMAL)} MB`;
}
