import { describe, expect, it } from "vitest";
import { fakeJwt } from "./testSupport";
import { isTokenExpiring, readTokenExpiry } from "./tokens";

const segment = (json: string) => btoa(json).replace(/=+$/, "");

describe("readTokenExpiry", () => {
  it.each([
    ["a readable token", fakeJwt({ exp: 1_700_000_000 }), 1_700_000_000],
    ["no second segment", "headeronly", null],
    ["an empty payload segment", "a..c", null],
    ["a payload that is not base64", "a.!!!.c", null],
    ["a payload that is not JSON", `a.${segment("not json")}.c`, null],
    ["a payload that is a JSON number", `a.${segment("42")}.c`, null],
    ["no exp claim", fakeJwt({ sub: "u1" }), null],
    ["a text exp", fakeJwt({ exp: "1700000000" }), null],
    ["an empty token", "", null],
  ])("%s", (_name, token, expected) => {
    expect(readTokenExpiry(token)).toBe(expected);
  });

  it("reads base64url payloads that need - and _ and padding", () => {
    // "?" and ">" bytes produce "/" and "+" in standard base64, which base64url writes as "_" and "-".
    const claims = { exp: 1_800_000_000, note: "??>>~" };
    const token = fakeJwt(claims);
    expect(token.split(".")[1]).toMatch(/[-_]/);
    expect(readTokenExpiry(token)).toBe(1_800_000_000);
  });

  it("reads non-ASCII claims", () => {
    const bytes = new TextEncoder().encode(JSON.stringify({ exp: 5, name: "Çağrı" }));
    const payload = btoa(String.fromCharCode(...bytes)).replace(/=+$/, "");
    expect(readTokenExpiry(`h.${payload}.s`)).toBe(5);
  });
});

describe("isTokenExpiring", () => {
  const now = 1_700_000_000_000;
  it.each([
    [30, 60, true],
    [60, 60, true],
    [61, 60, false],
    [30, 0, false],
    [-5, 0, true],
  ])("a token %s s from expiry with a %s s margin -> %s", (left, margin, expected) => {
    expect(isTokenExpiring(fakeJwt({ exp: now / 1000 + left }), margin, now)).toBe(expected);
  });

  it("never treats a token without a readable expiry as expiring", () => {
    expect(isTokenExpiring("opaque", 60, now)).toBe(false);
  });
});
