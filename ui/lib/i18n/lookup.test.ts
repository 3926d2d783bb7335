import { describe, expect, it } from "vitest";
import { lookupText } from "./lookup";
import type { TextTables } from "./tables";
import type { Language, TextParams } from "./types";

// A small pair of tables: the real ones are complete, so the fallbacks only show here.
const tables: TextTables = {
  tr: {
    "demo.both": "İkisinde de",
    "demo.onlyTurkish": "Yalnızca Türkçe",
    "demo.plain": "Merhaba {name}, {count_2} yeni",
    "demo.counted": (p: TextParams) => `${String(p.count ?? 0)} öğe`,
  },
  en: {
    "demo.both": "In both",
    "demo.plain": "Hello {name}, {count_2} new",
    "demo.counted": (p: TextParams) => `${String(p.count ?? 0)} items`,
  },
};

describe("lookupText", () => {
  it.each<[Language, string, TextParams | undefined, string]>([
    ["en", "demo.both", undefined, "In both"],
    ["tr", "demo.both", undefined, "İkisinde de"],
    ["en", "demo.onlyTurkish", undefined, "Yalnızca Türkçe"],
    ["en", "demo.missing", undefined, "demo.missing"],
    ["tr", "demo.missing", undefined, "demo.missing"],
    ["en", "constructor", undefined, "constructor"],
    ["en", "toString", undefined, "toString"],
    ["en", "demo.counted", { count: 4 }, "4 items"],
    ["en", "demo.counted", undefined, "0 items"],
    ["en", "demo.plain", { name: "Ada", count_2: 3 }, "Hello Ada, 3 new"],
    ["en", "demo.plain", { name: "Ada" }, "Hello Ada,  new"],
    ["tr", "demo.plain", undefined, "Merhaba ,  yeni"],
  ])("%s %s %j gives %j", (language, key, params, expected) => {
    expect(lookupText(tables, language, key, params)).toBe(expected);
  });
});
