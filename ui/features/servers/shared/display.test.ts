import { describe, expect, it } from "vitest";
import { badgeText, initials } from "./display";

describe("display helpers", () => {
  it.each([
    [0, "0"],
    [99, "99"],
    [100, "99+"],
    [4000, "99+"],
  ])("badge for %i reads %s", (count, expected) => {
    expect(badgeText(count)).toBe(expected);
  });

  it.each([
    ["Deep Circuit", "DC"],
    ["  deep   circuit lab ", "DC"],
    ["ışık", "I"],
    ["", ""],
  ])("initials of %j are %j", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});
