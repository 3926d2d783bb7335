import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installFakeHost } from "./testHost";
import { TitleBar } from "./TitleBar";

describe("TitleBar", () => {
  it("starts a window drag only after the pointer moved 4 pixels with the button held, and toggles on double-click", async () => {
    const host = installFakeHost({
      "plugin:window|is_maximized": () => false,
      "plugin:window|start_dragging": () => null,
      "plugin:window|toggle_maximize": () => null,
    });
    render(<TitleBar />);
    await screen.findByRole("button", { name: "Büyüt" });
    const drag = screen.getByTestId("title-bar-drag");
    const sent = (command: string) => host.calls.filter((c) => c.command === `plugin:window|${command}`).length;

    fireEvent.pointerDown(drag, { button: 0, buttons: 1, clientX: 100, clientY: 10 });
    fireEvent.pointerMove(drag, { buttons: 1, clientX: 103, clientY: 13 });
    expect(sent("start_dragging")).toBe(0);
    fireEvent.pointerMove(drag, { buttons: 1, clientX: 100, clientY: 14 });
    fireEvent.pointerMove(drag, { buttons: 1, clientX: 120, clientY: 30 });
    await waitFor(() => expect(sent("start_dragging")).toBe(1));

    fireEvent.pointerDown(drag, { button: 2, buttons: 2, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(drag, { buttons: 2, clientX: 50, clientY: 0 });
    fireEvent.doubleClick(drag, { button: 0 });
    await waitFor(() => expect(sent("toggle_maximize")).toBe(1));
    expect(sent("start_dragging")).toBe(1);
  });

  it("follows the window's maximised state on resize", async () => {
    let maximized = false;
    installFakeHost({ "plugin:window|is_maximized": () => maximized });
    render(<TitleBar />);
    await screen.findByRole("button", { name: "Büyüt" });
    maximized = true;
    fireEvent(window, new Event("resize"));
    expect(await screen.findByRole("button", { name: "Eski boyuta getir" })).toBeTruthy();
  });
});
