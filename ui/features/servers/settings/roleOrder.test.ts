import { describe, expect, it } from "vitest";
import { reorderRoleIds } from "./roleOrder";

// Sorted roles, most senior first; the first one is above the user and locked.
const ids = ["top", "a", "b", "c"];

describe("reorderRoleIds", () => {
  it.each([
    ["down one slot lands after its neighbour", 1, 3, ["top", "b", "a", "c"]],
    ["to the end", 1, 4, ["top", "b", "c", "a"]],
    ["up to the first manageable slot", 3, 1, ["top", "c", "a", "b"]],
    ["a slot above the locked roles counts as the first free one (the list offers none)", 3, 0, ["top", "c", "a", "b"]],
    ["onto its own slot sends nothing", 2, 2, null],
    ["onto the slot right after itself sends nothing", 2, 3, null],
    ["a locked role cannot move", 0, 3, null],
  ] as const)("%s", (_label, from, slot, expected) => {
    expect(reorderRoleIds(ids, 1, from, slot)).toEqual(expected);
  });
});
