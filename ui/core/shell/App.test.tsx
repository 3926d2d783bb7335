import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { App } from "./App";

describe("App", () => {
  it("renders the root view and marks the document ready", () => {
    render(<App />);
    expect(screen.getByRole("main", { name: "Quorvel" })).toBeTruthy();
    expect(document.documentElement.dataset.ready).toBe("true");
  });
});
