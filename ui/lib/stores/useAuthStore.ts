import { create } from "zustand";
import { clearStoredSession, readStoredSession, writeSessionRecords, writeStoredUser } from "../api/persistedSession";
import { stopRealtime } from "../api/realtimeControl";
import type { CurrentUser } from "../records";
import { mergeDefined } from "./maps";
import { useConversationStore } from "./useConversationStore";
import { useFriendsStore } from "./useFriendsStore";
import { useMessageStore } from "./useMessageStore";
import { usePresenceStore } from "./usePresenceStore";
import { useReadStateStore } from "./useReadStateStore";
import { useRealtimeStore } from "./useRealtimeStore";
import { useServerStore } from "./useServerStore";
import { useVoiceStore } from "./useVoiceStore";
import { useWorkspaceStore } from "./useWorkspaceStore";

export interface AuthFields {
  user: CurrentUser | null;
  isAuthenticated: boolean;
}

export interface AuthState extends AuthFields {
  setAuth(user: CurrentUser, accessToken: string, refreshToken: string): Promise<void>;
  updateUser(patch: Partial<CurrentUser>): void;
  initFromStorage(): Promise<void>;
  logout(): Promise<void>;
}

export const authDefaults = (): AuthFields => ({ user: null, isAuthenticated: false });

/** Every store that belongs to one signed-in session, in the order sign-out resets them. */
function resetSessionStores(): void {
  usePresenceStore.getState().reset();
  useMessageStore.getState().reset();
  useRealtimeStore.getState().reset();
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useFriendsStore.getState().reset();
  useConversationStore.getState().reset();
  useWorkspaceStore.getState().reset();
}

export const useAuthStore = create<AuthState>()((set, get) => ({
  ...authDefaults(),

  setAuth: async (user, accessToken, refreshToken) => {
    await writeSessionRecords(user, accessToken, refreshToken);
    set({ user, isAuthenticated: true });
  },

  updateUser: (patch) => {
    const current = get().user;
    if (!current) return;
    const user = mergeDefined(current, patch);
    if (user === current) return;
    writeStoredUser(user);
    set({ user });
  },

  initFromStorage: async () => {
    const { user, accessToken } = await readStoredSession();
    if (user && accessToken) set({ user, isAuthenticated: true });
  },

  logout: async () => {
    await stopRealtime();
    await clearStoredSession();
    resetSessionStores();
    set(authDefaults());
  },
}));
