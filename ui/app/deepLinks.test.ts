import { describe, expect, it } from "vitest";
import { firstDeepLinkTarget, parseDeepLink } from "./deepLinks";

describe("parseDeepLink", () => {
  it.each([
    ["auth with code and invite", "quorvel://auth?code=abc&invite=INV1", { handoffCode: "abc", inviteCode: "INV1" }],
    ["auth with only an invite", "quorvel://auth?invite=%20INV2%20", { handoffCode: null, inviteCode: "INV2" }],
    ["auth with an empty code and an invite", "quorvel://auth?code=%20&invite=INV3", { handoffCode: null, inviteCode: "INV3" }],
    ["auth host in capitals", "quorvel://AUTH?code=xyz", { handoffCode: "xyz", inviteCode: null }],
    ["invite path", "quorvel://invite/CODE7", { handoffCode: null, inviteCode: "CODE7" }],
    ["invite path with leading slashes", "quorvel://invite///CODE8", { handoffCode: null, inviteCode: "CODE8" }],
    ["auth without code or invite", "quorvel://auth", null],
    ["auth with blank values", "quorvel://auth?code=&invite=%20", null],
    ["invite without a code", "quorvel://invite/", null],
    ["another host", "quorvel://settings/x?code=abc", null],
    ["another scheme", "https://auth?code=abc", null],
    ["javascript scheme", "javascript://auth?code=abc", null],
    ["not a URL", "auth?code=abc", null],
  ])("%s", (_name, link, expected) => {
    expect(parseDeepLink(link)).toEqual(expected);
  });
});

describe("firstDeepLinkTarget", () => {
  it("takes the first link of a delivery that asks for something", () => {
    expect(firstDeepLinkTarget(["quorvel://other", 7, "quorvel://invite/A", "quorvel://invite/B"])).toEqual({
      handoffCode: null,
      inviteCode: "A",
    });
  });

  it.each([[null], [undefined], ["quorvel://invite/A"], [{}], [[]]])("yields nothing for %j", (links) => {
    expect(firstDeepLinkTarget(links)).toBeNull();
  });
});
