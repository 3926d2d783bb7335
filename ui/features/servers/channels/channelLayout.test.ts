import { describe, expect, it } from "vitest";
import type { Channel, ChannelCategory } from "../../../lib/records";
import { category, channel } from "../../../lib/stores/serverFixtures";
import { computeChannelLayout, layoutPayload, PROVISIONAL_POSITION, topLevelEntries, type DropTarget, type LayoutItem, type LayoutLists } from "./channelLayout";

// Top level: A, x, B, y, z (two categories and three channels interleaved).
// A holds a1, a2, a3; B holds b1.
const categories: ChannelCategory[] = [category("B", 2), category("A", 0)];
const channels: Channel[] = [
  channel("z", 4),
  channel("x", 1),
  channel("y", 3),
  channel("a2", 1, "A"),
  channel("a1", 0, "A"),
  channel("a3", 2, "A"),
  channel("b1", 0, "B"),
];

/** The layout written out as "A[a1,a2,a3] x B[b1] y z". */
function describeLayout(lists: LayoutLists): string {
  return topLevelEntries(lists.categories, lists.channels)
    .map((entry) => {
      if (entry.kind === "channel") return entry.channel.id;
      const kids = lists.channels
        .filter((c) => c.categoryId === entry.category.id)
        .sort((a, b) => a.position - b.position)
        .map((c) => c.id);
      return `${entry.category.id}[${kids.join(",")}]`;
    })
    .join(" ");
}

const cat = (id: string): LayoutItem => ({ kind: "category", id });
const ch = (id: string): LayoutItem => ({ kind: "channel", id });
const top = (index: number): DropTarget => ({ scope: "top-level", index });
const inside = (categoryId: string, index: number): DropTarget => ({ scope: "category", categoryId, index });

describe("computeChannelLayout", () => {
  it("reads the starting layout in position order", () => {
    expect(describeLayout({ categories, channels })).toBe("A[a1,a2,a3] x B[b1] y z");
  });

  it.each([
    ["channel down one slot in its category lands after its neighbour", ch("a1"), inside("A", 2), "A[a2,a1,a3] x B[b1] y z"],
    ["dropping a channel back on its own slot", ch("a2"), inside("A", 1), "A[a1,a2,a3] x B[b1] y z"],
    ["dropping on the slot right after itself", ch("a2"), inside("A", 2), "A[a1,a2,a3] x B[b1] y z"],
    ["channel to the end of its category", ch("a1"), inside("A", 3), "A[a2,a3,a1] x B[b1] y z"],
    ["first top-level entry to the very end", cat("A"), top(5), "x B[b1] y z A[a1,a2,a3]"],
    ["top-level channel up to the front", ch("z"), top(0), "z A[a1,a2,a3] x B[b1] y"],
    ["a slot far past the end means the end", ch("x"), top(99), "A[a1,a2,a3] B[b1] y z x"],
    ["a negative slot means the front", ch("y"), top(-4), "y A[a1,a2,a3] x B[b1] z"],
    ["last channel out of a category leaves it empty", ch("b1"), top(1), "A[a1,a2,a3] b1 x B[] y z"],
    ["top-level channel into a category", ch("x"), inside("B", 0), "A[a1,a2,a3] B[x,b1] y z"],
    ["channel into another category at the end", ch("a1"), inside("B", 1), "A[a2,a3] x B[b1,a1] y z"],
    ["category between two channels", cat("B"), top(4), "A[a1,a2,a3] x y B[b1] z"],
  ] as const)("%s", (_label, item, target, expected) => {
    const result = computeChannelLayout(categories, channels, item, target);
    expect(result).not.toBeNull();
    expect(describeLayout(result!)).toBe(expected);
  });

  it.each([
    ["a category dropped inside a category", cat("A"), inside("B", 0)],
    ["an unknown category as target", ch("x"), inside("nope", 0)],
    ["an unknown item", ch("nope"), top(0)],
    ["an unknown category item", cat("nope"), top(0)],
  ] as const)("refuses %s", (_label, item, target) => {
    expect(computeChannelLayout(categories, channels, item, target)).toBeNull();
  });

  it("numbers the top level 0 … 4 across categories and channels, and each category from 0", () => {
    const result = computeChannelLayout(categories, channels, ch("a1"), top(2))!;
    const place = (id: string) => {
      const c = result.channels.find((x) => x.id === id) ?? result.categories.find((x) => x.id === id)!;
      return [("categoryId" in c ? c.categoryId : "-") ?? null, c.position];
    };
    expect(["A", "x", "a1", "B", "y", "z"].map(place)).toEqual([
      ["-", 0],
      [null, 1],
      [null, 2],
      ["-", 3],
      [null, 4],
      [null, 5],
    ]);
    expect(["a2", "a3", "b1"].map(place)).toEqual([
      ["A", 0],
      ["A", 1],
      ["B", 0],
    ]);
    // The inputs stay as they were.
    expect(channels.find((c) => c.id === "a1")).toMatchObject({ categoryId: "A", position: 0 });
  });

  it("entries after the insertion point shift, the ones before keep their numbers", () => {
    const result = computeChannelLayout(categories, channels, ch("b1"), top(3))!;
    expect(describeLayout(result)).toBe("A[a1,a2,a3] x B[] b1 y z");
    const positions = Object.fromEntries([...result.categories, ...result.channels].map((e) => [e.id, e.position]));
    expect(positions).toMatchObject({ A: 0, x: 1, B: 2, b1: 3, y: 4, z: 5 });
  });

  it("places a new record from its provisional position at the chosen slot", () => {
    const created = channel("new", PROVISIONAL_POSITION, "A");
    const result = computeChannelLayout(categories, [...channels, created], ch("new"), inside("A", 1))!;
    expect(describeLayout(result)).toBe("A[a1,new,a2,a3] x B[b1] y z");
    const atEnd = computeChannelLayout(categories, [...channels, channel("n2", PROVISIONAL_POSITION)], ch("n2"), top(5))!;
    expect(describeLayout(atEnd)).toBe("A[a1,a2,a3] x B[b1] y z n2");
  });

  it("sends every category and channel in the payload", () => {
    const payload = layoutPayload(computeChannelLayout(categories, channels, ch("z"), top(0))!);
    expect(payload.categories).toHaveLength(2);
    expect(payload.channels).toHaveLength(7);
    expect(payload.channels.find((c) => c.id === "z")).toEqual({ id: "z", categoryId: null, position: 0 });
    expect(payload.channels.find((c) => c.id === "b1")).toEqual({ id: "b1", categoryId: "B", position: 0 });
  });
});
