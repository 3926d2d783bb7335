import { describe, expect, it } from "vitest";
import { thumbnailSize } from "./thumbnailSize";

describe("thumbnail boxes", () => {
  it.each([
    ["a small picture keeps its size", 3, 2, { width: 3, height: 2 }],
    ["a wide picture fits the width", 1920, 1080, { width: 320, height: 180 }],
    ["a tall picture fits the height", 1000, 4000, { width: 60, height: 240 }],
    ["no size gives a square", undefined, undefined, { width: 160, height: 160 }],
  ])("%s", (_name, width, height, box) => {
    expect(thumbnailSize(width, height)).toEqual(box);
  });
});
