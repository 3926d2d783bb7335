import { describe, expect, it } from "vitest";
import { buildInviteLink, parseInviteCode } from "./inviteCode";

describe("parseInviteCode", () => {
  it.each([
    ["bare code", "AbC123", "AbC123"],
    ["bare code with spaces", "  AbC123 \n", "AbC123"],
    ["empty", "   ", ""],
    ["deep link", "quorvel://invite/XyZ9", "XyZ9"],
    ["deep link with a query", "quorvel://invite/ABC?ref=dm", "ABC"],
    ["web link with language and fragment", "https://chat.example/en/invite/Q1w2#top", "Q1w2"],
    ["upper-case path", "HTTPS://chat.example/INVITE/Code7", "Code7"],
    ["nothing after invite/ keeps the whole text", "quorvel://invite/", "quorvel://invite/"],
  ])("%s", (_label, text, expected) => {
    expect(parseInviteCode(text)).toBe(expected);
  });

  it("builds the web link with the language and the bare code", () => {
    expect(buildInviteLink("quorvel://invite/AbC", "tr", "https://chat.example/")).toBe("https://chat.example/tr/invite/AbC");
  });
});
