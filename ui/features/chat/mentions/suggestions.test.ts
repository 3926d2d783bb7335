import { beforeEach, describe, expect, it } from "vitest";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { mentionSuggestions, type SuggestionSection } from "./suggestions";
import { member, role, uuid } from "./testFixtures";

const names = (sections: SuggestionSection[], kind: "users" | "roles") =>
  sections.find((s) => s.kind === kind)?.items.map((i) => i.label) ?? [];

// Twelve members whose names start with "a" and ten mentionable roles starting with "a".
const manyMembers = Array.from({ length: 12 }, (_, i) => member(uuid(100 + i), { displayName: `Alex ${i + 1}` }));
const manyRoles = Array.from({ length: 10 }, (_, i) => role(uuid(200 + i), i, { name: `a-role ${i}` }));

beforeEach(() => useSettingsStore.getState().setLocalePreference("en"));

describe("suggestion limits", () => {
  it("an empty query lists only roles, at most 8, highest first", () => {
    const sections = mentionSuggestions({ query: "", members: manyMembers, roles: manyRoles, selfUserId: null });
    expect(sections.map((s) => s.kind)).toEqual(["roles"]);
    expect(names(sections, "roles")).toEqual([9, 8, 7, 6, 5, 4, 3, 2].map((i) => `a-role ${i}`));
  });

  it("a one-letter query lists at most 8 users, then at most 5 roles", () => {
    const sections = mentionSuggestions({ query: "a", members: manyMembers, roles: manyRoles, selfUserId: null });
    expect(sections.map((s) => s.kind)).toEqual(["users", "roles"]);
    // Numeric collation: "Alex 2" before "Alex 10".
    expect(names(sections, "users")).toEqual([1, 2, 3, 4, 5, 6, 7, 8].map((i) => `Alex ${i}`));
    expect(names(sections, "roles")).toHaveLength(5);
  });
});

describe("who and what is offered", () => {
  const self = member(uuid(1), { displayName: "Alice" });
  const members = [
    self,
    member(uuid(2), { displayName: "Bora", nickname: "Alp" }),
    member(uuid(3), { displayName: "Can", username: "alper" }),
    member(uuid(4), { displayName: "Aylin", mentionsEnabled: false }),
    member(uuid(5), { displayName: "Deniz" }),
  ];
  const roles = [
    role(uuid(10), 3, { name: "Admins" }),
    role(uuid(11), 3, { name: "Aces" }),
    role(uuid(12), 9, { name: "Anchors", mentionable: false }),
    role(uuid(13), 0, { name: "all", isSystemDefault: true }),
    role(uuid(14), 1, { name: "Artists" }),
  ];

  it.each([
    ["matches nickname, display name or user name; not oneself; not with mentions off", "al", ["Alp", "Can"], []],
    ["orders roles by position, then name; skips unmentionable and default roles", "a", ["Alp", "Can"], ["Aces", "Admins", "Artists"]],
    ["is case-insensitive", "DEN", ["Deniz"], []],
    ["finds nothing for an unknown prefix", "zz", [], []],
  ])("%s", (_name, query, users, roleNames) => {
    const sections = mentionSuggestions({ query, members, roles, selfUserId: uuid(1) });
    expect(names(sections, "users")).toEqual(users);
    expect(names(sections, "roles")).toEqual(roleNames);
  });

  it("gives users their role colour and roles the default dot colour when they have none", () => {
    const coloured = [role(uuid(20), 2, { name: "Red", colorHex: "#ff0000", mentionable: false }), role(uuid(21), 1, { name: "Rim" })];
    const sections = mentionSuggestions({
      query: "r",
      members: [member(uuid(6), { displayName: "Rana", roleIds: [uuid(20)] })],
      roles: coloured,
      selfUserId: null,
    });
    const [user] = sections[0]!.items;
    const [roleItem] = sections[1]!.items;
    expect(user).toMatchObject({ kind: "user", colour: "#ff0000" });
    expect(roleItem).toMatchObject({ kind: "role", label: "Rim", colour: "#5c6578" });
  });

  it("lower-cases by the Turkish rules in Turkish", () => {
    useSettingsStore.getState().setLocalePreference("tr");
    const sections = mentionSuggestions({
      query: "ı",
      members: [member(uuid(7), { displayName: "Irmak" })],
      roles: [],
      selfUserId: null,
    });
    expect(names(sections, "users")).toEqual(["Irmak"]);
  });
});
