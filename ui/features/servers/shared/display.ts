/** A count as a badge shows it: "99+" above 99. */
export function badgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}

/** First letters of the first two words, upper-case ("Deep Circuit" gives "DC"). */
export function initials(name: string): string {
  return name
    .split(" ")
    .filter((word) => word !== "")
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? "")
    .join("")
    .toLocaleUpperCase();
}

/** A menu opened at the pointer, kept so that its reserved size fits inside the window. */
export function menuPosition(x: number, y: number, reserveRight: number, reserveBottom: number): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(x, window.innerWidth - reserveRight)),
    top: Math.max(0, Math.min(y, window.innerHeight - reserveBottom)),
  };
}
