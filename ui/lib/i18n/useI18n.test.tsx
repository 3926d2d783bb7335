import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../stores/useSettingsStore";
import { formatDate } from "./format";
import { useI18n } from "./useI18n";

function Banner() {
  const { t, locale, setLocalePreference } = useI18n();
  return (
    <section aria-label={t("connection.disconnectedTitle")} lang={locale}>
      <p>{t("common.membersCount", { count: 3 })}</p>
      <time>{formatDate(new Date(2024, 0, 5))}</time>
      <button type="button" onClick={() => setLocalePreference(locale === "tr" ? "en" : "tr")}>
        {t("settings.audio.localeLabel")}
      </button>
    </section>
  );
}

beforeEach(() => useSettingsStore.setState(useSettingsStore.getInitialState(), true));
afterEach(() => vi.restoreAllMocks());

describe("useI18n", () => {
  it("draws the view again in the other language when the preference changes", async () => {
    useSettingsStore.getState().setLocalePreference("tr");
    render(<Banner />);
    expect(screen.getByRole("region", { name: "Bağlantı kesildi" })).toHaveProperty("lang", "tr");
    expect(screen.getByText("3 üye")).toBeTruthy();
    expect(screen.getByText("05 Ocak 2024")).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: "Uygulama dili" }));

    expect(useSettingsStore.getState().localePreference).toBe("en");
    expect(screen.getByRole("region", { name: "Connection lost" })).toHaveProperty("lang", "en");
    expect(screen.getByText("3 members")).toBeTruthy();
    expect(screen.getByText("January 05, 2024")).toBeTruthy();
  });

  it("follows the platform language when the preference is system", () => {
    const platform = vi.spyOn(navigator, "language", "get").mockReturnValue("tr-TR");
    render(<Banner />);
    expect(screen.getByRole("region", { name: "Bağlantı kesildi" })).toBeTruthy();

    platform.mockReturnValue("en-GB");
    act(() => {
      window.dispatchEvent(new Event("languagechange"));
    });

    expect(screen.getByRole("region", { name: "Connection lost" })).toBeTruthy();
    expect(screen.getByText("January 05, 2024")).toBeTruthy();
  });
});
