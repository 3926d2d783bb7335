import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { loadLanguage } from "./lib/i18n";

// The page waits for the English table before its first screen when English is chosen;
// the view tests switch languages freely, so both tables are in from the start.
await loadLanguage("en");

afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
});
