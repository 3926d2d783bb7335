import { describe, expect, it } from "vitest";
import { placePopout, POPOUT_DEFAULT_SIZE } from "./placement";

const anchor = (left: number, top: number, width = 100, height = 20) => ({
  left,
  top,
  right: left + width,
  bottom: top + height,
  width,
  height,
});
const window = { width: 1280, height: 800 };

describe("placePopout", () => {
  it.each([
    ["on the right of the anchor, a little higher", anchor(100, 200), { top: 176, left: 218 }],
    ["on the left when the right edge is too close", anchor(1000, 200), { top: 176, left: 1000 - 340 - 18 }],
    ["kept 16 from the top", anchor(100, 10), { top: 16, left: 218 }],
    ["kept 16 from the bottom", anchor(100, 760), { top: 800 - 440 - 16, left: 218 }],
    ["kept 16 from the left when neither side fits", anchor(200, 200, 900), { top: 176, left: 16 }],
  ])("%s", (_, rect, expected) => {
    expect(placePopout(rect, POPOUT_DEFAULT_SIZE, window)).toEqual(expected);
  });

  it("never goes above or left of the margin in a window smaller than the card", () => {
    expect(placePopout(anchor(50, 50), POPOUT_DEFAULT_SIZE, { width: 300, height: 300 })).toEqual({ top: 16, left: 16 });
  });
});
