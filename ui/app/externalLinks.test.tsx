import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useExternalLinkStore } from "../lib/stores/useExternalLinkStore";
import { useSettingsStore } from "../lib/stores/useSettingsStore";
import { useToastStore } from "../lib/stores/useToastStore";
import { ExternalLinkDialog } from "./ExternalLinkDialog";
import { describeExternalLink, openExternalLink } from "../lib/links/externalLinks";
import { installFakeHost } from "./testHost";
import { ToastStack } from "./ToastStack";

beforeEach(() => {
  useExternalLinkStore.setState({ pendingLink: null });
  useToastStore.setState({ toasts: [] });
  useSettingsStore.getState().setLocalePreference("en");
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("describeExternalLink", () => {
  it.each([
    ["https://www.example.org/a?b=1", "  Docs  ", { title: "Docs", host: "example.org" }],
    ["http://WWW.Example.org:8080/", null, { title: null, host: "example.org" }],
    ["https://wwwx.example.org", "   ", { title: null, host: "wwwx.example.org" }],
  ])("%s", (url, title, expected) => {
    expect(describeExternalLink(url, title)).toEqual({ url, ...expected });
  });

  it.each(["javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.c", "data:text/html,x", "not a url", ""])(
    "refuses %s before any dialog",
    (url) => {
      expect(openExternalLink(url)).toBe(false);
      expect(useExternalLinkStore.getState().pendingLink).toBeNull();
    },
  );
});

function renderDialog() {
  const user = userEvent.setup();
  render(
    <>
      <ExternalLinkDialog />
      <ToastStack />
    </>,
  );
  return user;
}

describe("the leave-the-app confirmation", () => {
  it("shows the link and opens it in a new tab cut off from the page", async () => {
    // jsdom has no browsing contexts: window.open is replaced by a tab stand-in.
    const tab = { opener: "page" as unknown, location: { replace: vi.fn() } };
    const open = vi.spyOn(window, "open").mockReturnValue(tab as unknown as Window);
    const user = renderDialog();
    act(() => void openExternalLink("https://www.example.org/docs", "Guide"));
    const dialog = await screen.findByRole("dialog", { name: "You are leaving Quorvel" });
    expect(dialog.textContent).toContain("Guide");
    expect(dialog.textContent).toContain("example.org");
    expect(dialog.textContent).toContain("https://www.example.org/docs");
    await user.click(screen.getByRole("button", { name: "Open link" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(open).toHaveBeenCalledWith("about:blank", "_blank");
    expect(tab.opener).toBeNull();
    expect(tab.location.replace).toHaveBeenCalledWith("https://www.example.org/docs");
  });

  it("keeps the dialog and says so when the browser blocks the tab", async () => {
    vi.spyOn(window, "open").mockReturnValue(null);
    const user = renderDialog();
    act(() => void openExternalLink("https://example.org"));
    await user.click(await screen.findByRole("button", { name: "Open link" }));
    expect(await screen.findByText("The link could not be opened.")).toBeTruthy();
    expect(screen.getByRole("dialog")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("inside the desktop app hands the link to the host", async () => {
    const host = installFakeHost({ open_external_url: () => null });
    const user = renderDialog();
    act(() => void openExternalLink("https://example.org/x"));
    await user.click(await screen.findByRole("button", { name: "Open link" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(host.calls).toEqual([{ command: "open_external_url", args: { url: "https://example.org/x" } }]);
  });

  it("closes on a click on the backdrop", async () => {
    const user = renderDialog();
    act(() => void openExternalLink("https://example.org"));
    // A click beside the panel lands on the dialog element itself: its backdrop.
    await user.click(await screen.findByRole("dialog"));
    expect(useExternalLinkStore.getState().pendingLink).toBeNull();
  });
});
