import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../../lib/stores/useSettingsStore";
import { initialUpdateState, type StartupUpdateState } from "./startupUpdate";
import { UpdateScreen } from "./UpdateScreen";

beforeEach(() => useSettingsStore.getState().setLocalePreference("en"));

function show(patch: Partial<StartupUpdateState>) {
  const state = { ...initialUpdateState(true), ...patch };
  render(<UpdateScreen update={{ state, retry: vi.fn(), skip: vi.fn() }} />);
  const bar = screen.getByRole("progressbar");
  return {
    title: screen.getByRole("heading").textContent,
    fill: (bar.firstElementChild as HTMLElement).style.width,
    buttons: screen.queryAllByRole("button").map((b) => b.textContent),
    text: document.body.textContent ?? "",
  };
}

describe("UpdateScreen", () => {
  it.each([
    [
      "checking",
      {},
      { title: "Preparing Quorvel", fill: "", buttons: ["Skip and continue to the app"], meta: "Checking the update service" },
    ],
    [
      "downloading with unknown size",
      { phase: "downloading", version: "2.0.1", progress: null },
      { title: "Updating Quorvel · v2.0.1", fill: "", buttons: [], meta: "Preparing download progress" },
    ],
    [
      "downloading at 3 %",
      { phase: "downloading", version: null, progress: 0.03 },
      { title: "Updating Quorvel", fill: "8%", buttons: [], meta: "3% completed" },
    ],
    [
      "downloading at 66.6 %",
      { phase: "downloading", version: "2.0.1", progress: 0.666 },
      { title: "Updating Quorvel · v2.0.1", fill: "67%", buttons: [], meta: "67% completed" },
    ],
    [
      "error",
      { phase: "error", version: "2.0.1", progress: 0.5, detail: { text: "Bad" } },
      {
        title: "The update could not be completed",
        fill: "50%",
        buttons: ["Retry", "Skip and continue to the app"],
        meta: "A newer release is mandatory, so it needs to be retried before continuing.",
      },
    ],
  ] as const)("%s", (_name, patch, expected) => {
    const seen = show(patch as Partial<StartupUpdateState>);
    expect(seen.title).toBe(expected.title);
    expect(seen.fill).toBe(expected.fill);
    expect(seen.buttons).toEqual(expected.buttons);
    expect(seen.text).toContain(expected.meta);
  });
});
