// The window is an app, not a web page: reloading, opening developer tools or viewing the
// source would throw the user out of their session view, and the page's own context menu
// offers nothing but those. Text fields keep their menu for copy and paste.

const TEXT_INPUT_TYPES = new Set(["text", "search", "email", "password", "url", "tel", "number", ""]);

function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(target.type.toLowerCase());
  return target.closest('[contenteditable]:not([contenteditable="false"])') !== null;
}

export function isSwallowedKey(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">): boolean {
  const key = event.key.toLowerCase();
  const commandOrControl = event.metaKey || event.ctrlKey;
  if (key === "f5" || key === "f12") return true;
  if (commandOrControl && (key === "r" || key === "u")) return true;
  if (event.metaKey && event.altKey && key === "i") return true;
  if (event.ctrlKey && event.shiftKey && (key === "i" || key === "j")) return true;
  return false;
}

let installed = false;

/** Installs the guards once per page; returns their removal (for tests). */
export function installInputGuards(target: Window = window): () => void {
  if (installed) return () => {};
  installed = true;
  const onContextMenu = (event: MouseEvent) => {
    if (!isTextEntry(event.target)) event.preventDefault();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (isSwallowedKey(event)) event.preventDefault();
  };
  target.addEventListener("contextmenu", onContextMenu);
  target.addEventListener("keydown", onKeyDown, true);
  return () => {
    target.removeEventListener("contextmenu", onContextMenu);
    target.removeEventListener("keydown", onKeyDown, true);
    installed = false;
  };
}
