import { describe, expect, it } from "vitest";
import { sharedServerLabel } from "./sharedServers";

describe("shared-server label", () => {
  const named = (...names: string[]) => names.map((name) => ({ name }));
  it.each([
    [named(), "Ortak sunucu yok"],
    [named("Harbour"), "Harbour"],
    [named("Harbour", "Lab"), "Harbour ve Lab"],
    [named("Harbour", "Lab", "Deck", "Attic"), "Harbour, Lab +2"],
  ])("%j reads %j", (servers, label) => {
    expect(sharedServerLabel(servers)).toBe(label);
  });
});
