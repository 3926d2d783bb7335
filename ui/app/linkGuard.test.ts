import { fireEvent } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useExternalLinkStore } from "../lib/stores/useExternalLinkStore";
import { installLinkGuard } from "./linkGuard";

let remove: () => void;
beforeEach(() => {
  useExternalLinkStore.setState({ pendingLink: null });
  remove = installLinkGuard(document);
});
afterEach(() => {
  remove();
  document.body.innerHTML = "";
});

function click(href: string, text = "link") {
  document.body.innerHTML = `<a href="${href}"><span>${text}</span></a>`;
  const followed = fireEvent.click(document.querySelector("span")!);
  return { followed, pending: useExternalLinkStore.getState().pendingLink };
}

describe("link guard", () => {
  it("asks before an external web link", () => {
    const { followed, pending } = click("https://www.example.org/a", "Example docs");
    expect(followed).toBe(false);
    expect(pending).toEqual({ url: "https://www.example.org/a", title: "Example docs", host: "example.org" });
  });

  it.each(["javascript:alert(1)", "file:///etc/passwd", "data:text/html,hi", "mailto:a@b.c"])("blocks %s without asking", (href) => {
    const { followed, pending } = click(href);
    expect(followed).toBe(false);
    expect(pending).toBeNull();
  });

  it.each(["#section", "/settings", `${window.location.origin}/x`])("leaves the in-app address %s alone", (href) => {
    const { followed, pending } = click(href);
    expect(followed).toBe(true);
    expect(pending).toBeNull();
  });
});
