import { describe, expect, it } from "vitest";
import { isTextKey } from "../../../lib/i18n";
import { CATALOGUE, PERMISSION_GROUPS, permissionText } from "./permissionCatalogue";

describe("permission catalogue", () => {
  it("groups hold every permission exactly once", () => {
    const grouped = PERMISSION_GROUPS.flatMap((g) => g.members);
    expect(grouped.slice().sort()).toEqual(CATALOGUE.slice().sort());
  });

  it("every permission has a label and a description text", () => {
    for (const name of CATALOGUE) {
      const keys = permissionText(name);
      expect(isTextKey(keys.label), keys.label).toBe(true);
      expect(isTextKey(keys.description), keys.description).toBe(true);
    }
  });
});
