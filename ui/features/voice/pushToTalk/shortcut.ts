import type { TextKey } from "../../../lib/i18n";

/** What a key press says: the key value it produced and the modifiers held. */
export interface ShortcutKeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export type ShortcutCapture = { shortcut: string } | { error: TextKey; cancelled?: boolean };

export const DEFAULT_PUSH_TO_TALK_SHORTCUT = "Alt+Shift+V";

const MODIFIER_KEYS = new Set(["Control", "Meta", "Alt", "AltGraph", "Shift", "OS", "Hyper", "Super"]);
const NAMED_KEYS: Record<string, string> = {
  " ": "Space",
  Spacebar: "Space",
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  Escape: "Escape",
  Enter: "Enter",
  Tab: "Tab",
  Backspace: "Backspace",
  Delete: "Delete",
  Home: "Home",
  End: "End",
  PageUp: "PageUp",
  PageDown: "PageDown",
};

/** The main key of a press in shortcut form, or null when it cannot be one. */
export function mainKeyOf(key: string): string | null {
  if (key in NAMED_KEYS) return NAMED_KEYS[key]!;
  if (/^[a-z]$/i.test(key)) return key.toUpperCase();
  if (/^[0-9]$/.test(key)) return key;
  if (/^f[1-9][0-9]?$/i.test(key)) return key.toUpperCase();
  return null;
}

/** The shortcut a key press makes: modifiers in the fixed order, then the main key. */
export function captureShortcut(press: ShortcutKeyPress): ShortcutCapture {
  const modified = press.ctrlKey || press.metaKey || press.altKey || press.shiftKey;
  if (press.key === "Escape" && !modified) return { error: "pushToTalk.captureCancelled", cancelled: true };
  if (MODIFIER_KEYS.has(press.key)) return { error: "pushToTalk.primaryKeyRequired" };
  const main = mainKeyOf(press.key);
  if (!main) return { error: "pushToTalk.unsupportedKey" };
  const parts: string[] = [];
  if (press.ctrlKey || press.metaKey) parts.push("CommandOrControl");
  if (press.altKey) parts.push("Alt");
  if (press.shiftKey) parts.push("Shift");
  parts.push(main);
  return { shortcut: parts.join("+") };
}

/** A stored shortcut for display; null stands for "No shortcut assigned". */
export function formatShortcut(shortcut: string, platform: "mac" | "other"): string | null {
  const trimmed = shortcut.trim();
  if (trimmed === "") return null;
  return trimmed
    .split("+")
    .map((part) => {
      if (part === "CommandOrControl") return platform === "mac" ? "Cmd" : "Ctrl";
      if (part === "Alt" && platform === "mac") return "Option";
      return part;
    })
    .join(" + ");
}

/** The stored form of a shortcut written by hand or by an older build ("Ctrl" for the control key). */
function canonical(shortcut: string): string {
  return shortcut
    .split("+")
    .map((part) => part.trim())
    .map((part) => (/^(ctrl|control|cmd|command|commandorcontrol|cmdorctrl)$/i.test(part) ? "CommandOrControl" : part))
    .map((part) => (/^(alt|option)$/i.test(part) ? "Alt" : part))
    .map((part) => (/^shift$/i.test(part) ? "Shift" : part))
    .join("+");
}

/** Whether a key press is the push-to-talk shortcut (for the keys the page itself sees). */
export function pressMatches(press: ShortcutKeyPress, shortcut: string): boolean {
  const captured = captureShortcut(press);
  return "shortcut" in captured && captured.shortcut === canonical(shortcut);
}

/** Whether a key going up ends a press of the shortcut: its main key, whatever is still held. */
export function releaseMatches(key: string, shortcut: string): boolean {
  const main = mainKeyOf(key);
  return main !== null && canonical(shortcut).split("+").at(-1) === main;
}
