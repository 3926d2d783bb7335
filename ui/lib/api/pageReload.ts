let reloader: () => void = () => window.location.reload();

/** A full reload: the page starts again from its root view with whatever storage holds. */
export function reloadPage(): void {
  reloader();
}

/** Tests (and the host, should it need to) replace how the page reloads. */
export function setPageReloader(next: () => void): void {
  reloader = next;
}
