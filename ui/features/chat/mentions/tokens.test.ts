import { describe, expect, it } from "vitest";
import { contentToDisplayText, memberColour, memberLabel, splitMentionTokens } from "./tokens";
import { member, role, tEn, uuid } from "./testFixtures";

const id36 = uuid(1);
const id35 = id36.slice(1);
const id37 = `${id36}0`;

describe("splitMentionTokens", () => {
  it.each([
    ["a user token", `<@${id36}>`, [{ kind: "user", id: id36, raw: `<@${id36}>` }]],
    ["a role token", `<@&${id36}>`, [{ kind: "role", id: id36, raw: `<@&${id36}>` }]],
    ["an id of 35 characters", `<@${id35}>`, [{ kind: "text", text: `<@${id35}>` }]],
    ["an id of 37 characters", `<@${id37}>`, [{ kind: "text", text: `<@${id37}>` }]],
    ["a role id of 35 characters", `<@&${id35}>`, [{ kind: "text", text: `<@&${id35}>` }]],
    ["a non-hex character in the id", `<@${id36.slice(0, 35)}g>`, [{ kind: "text", text: `<@${id36.slice(0, 35)}g>` }]],
    ["a missing closing bracket", `<@${id36}`, [{ kind: "text", text: `<@${id36}` }]],
    ["a space after @", `<@ ${id36}>`, [{ kind: "text", text: `<@ ${id36}>` }]],
    ["upper-case hex digits", `<@${id36.toUpperCase()}>`, [{ kind: "user", id: id36.toUpperCase(), raw: `<@${id36.toUpperCase()}>` }]],
    [
      "text around and between tokens",
      `hi <@${id36}>, see <@&${uuid(2)}>!`,
      [
        { kind: "text", text: "hi " },
        { kind: "user", id: id36, raw: `<@${id36}>` },
        { kind: "text", text: ", see " },
        { kind: "role", id: uuid(2), raw: `<@&${uuid(2)}>` },
        { kind: "text", text: "!" },
      ],
    ],
    [
      "a malformed token right before a valid one",
      `<@<@${id36}>`,
      [
        { kind: "text", text: "<@" },
        { kind: "user", id: id36, raw: `<@${id36}>` },
      ],
    ],
    ["empty content", "", []],
  ])("%s", (_name, content, pieces) => {
    expect(splitMentionTokens(content)).toEqual(pieces);
  });
});

describe("labels and colours", () => {
  const roles = [
    role("everyone", 0, { isSystemDefault: true, colorHex: "#000000" }),
    role("mod", 5, { colorHex: "#ff0000" }),
    role("alpha", 9, { colorHex: "#00ff00" }),
    role("beta", 9, { colorHex: "#0000ff" }),
    role("top-plain", 20),
  ];

  it.each([
    ["nickname first", member(uuid(1), { nickname: "Nick", displayName: "Disp" }), "Nick"],
    ["display name without a nickname", member(uuid(1), { nickname: null, displayName: "Disp" }), "Disp"],
  ])("memberLabel: %s", (_name, m, label) => {
    expect(memberLabel([m], uuid(1))).toBe(label);
    expect(memberLabel([m], uuid(2))).toBeNull();
  });

  it.each([
    ["the highest coloured role, ties by name", ["mod", "beta", "alpha", "top-plain"], "#00ff00"],
    ["a lower coloured role under an uncoloured top role", ["mod", "top-plain"], "#ff0000"],
    ["only the default role", ["everyone"], null],
    ["no roles", [], null],
  ])("memberColour: %s", (_name, roleIds, colour) => {
    expect(memberColour(member("x", { roleIds }), roles)).toBe(colour);
  });

  it("turns tokens into @labels with fallbacks for unknown users and roles", () => {
    const members = [member(uuid(1), { nickname: "Ada" })];
    const known = [role(uuid(7), 1, { name: "Ops" })];
    const content = `<@${uuid(1)}> <@${uuid(2)}> <@&${uuid(7)}> <@&${uuid(8)}> <@${id35}>`;
    expect(contentToDisplayText(content, members, known, tEn)).toBe(`@Ada @mention @Ops @role <@${id35}>`);
  });
});
