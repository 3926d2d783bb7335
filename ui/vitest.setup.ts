import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { loadLanguage } from "./lib/i18n";

// The page waits for the English table before its first screen when English is chosen;
// the view tests switch languages freely, so both tables are in from the start.
await loadLanguage("en");

// jsdom has no modal dialogs. Opening marks the dialog open and Escape asks the newest open
// one to cancel, as a browser does; the focus trap itself is left to the end-to-end tests.
if (typeof HTMLDialogElement.prototype.showModal !== "function") {
  HTMLDialogElement.prototype.showModal = function showModal(this: HTMLDialogElement) {
    this.setAttribute("open", "");
  };
  HTMLDialogElement.prototype.close = function close(this: HTMLDialogElement) {
    if (!this.open) return;
    this.removeAttribute("open");
    this.dispatchEvent(new Event("close"));
  };
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || event.defaultPrevented) return;
    const open = [...document.querySelectorAll("dialog[open]")].at(-1);
    if (open && open.dispatchEvent(new Event("cancel", { cancelable: true }))) (open as HTMLDialogElement).close();
  });
}

afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
});
