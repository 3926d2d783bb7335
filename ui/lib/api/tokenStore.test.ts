import { afterEach, describe, expect, it } from "vitest";
import { installTokenStore, localTokenStore, migrateLocalTokens, readToken, type TokenName, type TokenStore } from "./tokenStore";

function memoryStore(failWrites = false): TokenStore & { held: Map<TokenName, string> } {
  const held = new Map<TokenName, string>();
  return {
    held,
    read: async (name) => held.get(name) ?? null,
    write: async (name, value) => {
      if (failWrites) throw new Error("the keyring is locked");
      held.set(name, value);
    },
    remove: async (name) => void held.delete(name),
  };
}

afterEach(() => installTokenStore(localTokenStore));

describe("moving tokens into the credential store", () => {
  it("moves both tokens and removes them from local storage", async () => {
    const store = memoryStore();
    installTokenStore(store);
    localStorage.setItem("accessToken", " access ");
    localStorage.setItem("refreshToken", "refresh");
    await migrateLocalTokens();
    expect([...store.held]).toEqual([
      ["accessToken", "access"],
      ["refreshToken", "refresh"],
    ]);
    expect([localStorage.getItem("accessToken"), localStorage.getItem("refreshToken")]).toEqual([null, null]);
    expect(await readToken("accessToken")).toBe("access");
  });

  it("keeps a token in local storage when the credential store refuses it", async () => {
    installTokenStore(memoryStore(true));
    localStorage.setItem("refreshToken", "refresh");
    await migrateLocalTokens();
    expect(localStorage.getItem("refreshToken")).toBe("refresh");
  });
});
