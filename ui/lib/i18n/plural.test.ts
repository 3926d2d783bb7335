import { describe, expect, it } from "vitest";
import { translateIn } from "./translate";

const en = translateIn("en");
const tr = translateIn("tr");

describe("counted texts", () => {
  it.each([
    [1, "1 member", "1 üye"],
    [2, "2 members", "2 üye"],
    [0, "0 members", "0 üye"],
    [undefined, "0 members", "0 üye"],
    ["1", "1 member", "1 üye"],
  ])("a count of %s reads %s and %s", (count, english, turkish) => {
    expect(en("common.membersCount", { count })).toBe(english);
    expect(tr("common.membersCount", { count })).toBe(turkish);
  });

  it.each([
    ["common.peopleCount", 1, "1 person"],
    ["common.peopleCount", 3, "3 people"],
    ["voice.view.participantsConnected", 1, "1 person is on the same voice line."],
    ["voice.view.participantsConnected", 4, "4 people are on the same voice line."],
    ["social.inbox.subtitle", 1, "1 conversation • 0 with active voice"],
  ] as const)("%s with %d is %s", (key, count, text) => {
    expect(en(key, { count })).toBe(text);
  });
});
