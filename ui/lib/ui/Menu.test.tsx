import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { Menu, type MenuEntry } from "./Menu";

function Opener({ entries }: { entries: MenuEntry[] }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Actions
      </button>
      <p>Elsewhere</p>
      {open && <Menu label="Server actions" entries={entries} onClose={() => setOpen(false)} position={{ left: 10, top: 10 }} />}
    </>
  );
}

const entries = (onSelect = vi.fn()): MenuEntry[] => [
  { key: "a", label: "Invite", onSelect },
  { key: "b", label: "Settings", disabled: true },
  { key: "gap", label: "", separator: true },
  { key: "c", label: "Leave", danger: true, onSelect },
];

describe("Menu", () => {
  it("moves over the enabled items with the arrow keys, Home and End, wrapping at the ends", async () => {
    const user = userEvent.setup();
    render(<Opener entries={entries()} />);
    await user.click(screen.getByRole("button", { name: "Actions" }));
    const focused = () => document.activeElement?.textContent;
    expect(focused()).toBe("Invite");
    for (const [key, expected] of [
      ["{ArrowDown}", "Leave"],
      ["{ArrowDown}", "Invite"],
      ["{ArrowUp}", "Leave"],
      ["{Home}", "Invite"],
      ["{End}", "Leave"],
    ] as const) {
      await user.keyboard(key);
      expect(focused(), key).toBe(expected);
    }
  });

  it.each([
    ["Escape", async (user: ReturnType<typeof userEvent.setup>) => user.keyboard("{Escape}")],
    ["a press outside", async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByText("Elsewhere"))],
  ])("closes on %s, choosing nothing", async (_name, act) => {
    const chosen = vi.fn();
    const user = userEvent.setup();
    render(<Opener entries={entries(chosen)} />);
    await user.click(screen.getByRole("button", { name: "Actions" }));
    await act(user);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(chosen).not.toHaveBeenCalled();
  });

  it("runs the chosen item, closes, and gives focus back to the opener", async () => {
    const chosen = vi.fn();
    const user = userEvent.setup();
    render(<Opener entries={entries(chosen)} />);
    await user.click(screen.getByRole("button", { name: "Actions" }));
    await user.keyboard("{End}{Enter}");
    expect(chosen).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("menu", { name: "Server actions" })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Actions" }));
  });
});
