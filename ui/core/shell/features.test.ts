import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { features } from "./features";

const entry = (relative: string) => existsSync(fileURLToPath(new URL(relative, import.meta.url)));

// A feature folder that is part of the build must offer every name the shell calls it by;
// a renamed export would otherwise fall back to the shell's placeholder without a word.
describe("feature wiring", () => {
  it.each([
    ["realtime", "../realtime/index.ts"],
    ["presence", "../presence/index.ts"],
    ["servers", "../../servers/index.ts"],
    ["voice", "../../voice/index.ts"],
    ["chat", "../../chat/index.ts"],
  ] as const)("%s offers every name the shell uses once its folder exists", (area, path) => {
    const missing = Object.entries(features[area])
      .filter(([, value]) => value === undefined)
      .map(([name]) => name);
    expect(missing).toEqual(entry(path) ? [] : Object.keys(features[area]));
  });
});
