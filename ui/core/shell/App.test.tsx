import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { useAuthStore } from "../stores/useAuthStore";
import { useSettingsStore } from "../stores/useSettingsStore";
import { App } from "./App";

beforeEach(() => {
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useSettingsStore.getState().setLocalePreference("en");
});

describe("App", () => {
  it("marks the document ready and shows the sign-in view without a stored session", async () => {
    render(<App />);
    expect(document.documentElement.dataset.ready).toBe("true");
    expect(await screen.findByRole("heading", { name: "Return to chat" })).toBeTruthy();
  });

  it("restores a stored session and signs out back to the sign-in view", async () => {
    localStorage.setItem("accessToken", "stored-access");
    localStorage.setItem("refreshToken", "stored-refresh");
    localStorage.setItem("user", JSON.stringify({ id: "u1", username: "ada", displayName: "Ada" }));
    const user = userEvent.setup();
    render(<App />);
    expect(await screen.findByRole("heading", { name: "Ada" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Çıkış yap" }));
    expect(await screen.findByRole("heading", { name: "Return to chat" })).toBeTruthy();
    expect(localStorage.getItem("accessToken")).toBeNull();
  });
});
