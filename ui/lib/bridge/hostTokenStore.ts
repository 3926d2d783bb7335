import { installTokenStore, migrateLocalTokens, type TokenStore } from "../api/tokenStore";
import { hostInvoke, isDesktopHost } from "./index";

// Inside the desktop host the session tokens live only in the user's keychain.
export const hostTokenStore: TokenStore = {
  read: async (name) => {
    const value = await hostInvoke<string | null>("plugin:credentials|get", { key: name });
    return typeof value === "string" ? value : null;
  },
  write: async (name, value) => {
    await hostInvoke("plugin:credentials|set", { key: name, value });
  },
  remove: async (name) => {
    await hostInvoke("plugin:credentials|delete", { key: name });
  },
};

// Run once before the session is restored: inside the host the keychain takes over and any
// tokens a browser-only run left in local storage move into it.
export async function prepareTokenStore(): Promise<void> {
  if (!isDesktopHost()) return;
  installTokenStore(hostTokenStore);
  await migrateLocalTokens();
}
