import { Component, type ReactNode } from "react";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../stores/useSettingsStore";
import { lazyView } from "./lazyView";

function Greeting({ name }: { name: string }) {
  return <h2>Hello {name}</h2>;
}

class Outer extends Component<{ children: ReactNode }, { message: string | null }> {
  state = { message: null as string | null };
  static getDerivedStateFromError(error: Error) {
    return { message: error.message };
  }
  render() {
    return this.state.message === null ? this.props.children : <p>outer caught: {this.state.message}</p>;
  }
}

beforeEach(() => {
  useSettingsStore.getState().setLocalePreference("en");
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("lazyView", () => {
  it("shows a status while loading, a retry when the chunk fails, and the view once a retry fetches it", async () => {
    const load = vi
      .fn<() => Promise<typeof Greeting>>()
      .mockRejectedValueOnce(new TypeError("Failed to fetch dynamically imported module"))
      .mockResolvedValue(Greeting);
    const View = lazyView(load);
    render(<View name="Ada" />);
    expect(screen.getByRole("status").textContent).toContain("Loading...");
    expect((await screen.findByRole("alert")).textContent).toBe("The server could not be reached. Check your connection and try again.");

    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByRole("heading", { name: "Hello Ada" })).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("leaves a failure of the loaded view itself to the boundaries above", async () => {
    const Broken = () => {
      throw new Error("render failed");
    };
    const View = lazyView(async () => Broken);
    render(
      <Outer>
        <View />
      </Outer>,
    );
    expect(await screen.findByText("outer caught: render failed")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Retry" })).toBeNull();
  });
});
