import { create } from "zustand";
import { useAuthStore } from "../../lib/stores/useAuthStore";

export type ExitOrigin = "panel" | "dock";

interface ServersUiFields {
  /** The server whose settings dialog is open. */
  settingsServerId: string | null;
  /** The server whose delete-or-leave confirmation is open, and where it was asked for. */
  exit: { serverId: string; origin: ExitOrigin } | null;
  createOrJoinOpen: boolean;
  /** The server whose quick invite dialog is open. */
  inviteServerId: string | null;
}

interface ServersUiState extends ServersUiFields {
  openSettings(serverId: string): void;
  closeSettings(): void;
  requestExit(serverId: string, origin: ExitOrigin): void;
  closeExit(): void;
  openCreateOrJoin(): void;
  closeCreateOrJoin(): void;
  openInvite(serverId: string): void;
  closeInvite(): void;
  reset(): void;
}

const defaults = (): ServersUiFields => ({ settingsServerId: null, exit: null, createOrJoinOpen: false, inviteServerId: null });

/** Which of the servers dialogs are open; they are opened from the dock and the channel panel alike. */
export const useServersUi = create<ServersUiState>()((set) => ({
  ...defaults(),
  openSettings: (serverId) => set({ settingsServerId: serverId }),
  closeSettings: () => set({ settingsServerId: null }),
  requestExit: (serverId, origin) => set({ exit: { serverId, origin } }),
  closeExit: () => set({ exit: null }),
  openCreateOrJoin: () => set({ createOrJoinOpen: true }),
  closeCreateOrJoin: () => set({ createOrJoinOpen: false }),
  openInvite: (serverId) => set({ inviteServerId: serverId }),
  closeInvite: () => set({ inviteServerId: null }),
  reset: () => set(defaults()),
}));

// Dialogs never outlive the session they were opened in.
useAuthStore.subscribe((state, previous) => {
  if (previous.isAuthenticated && !state.isAuthenticated) useServersUi.getState().reset();
});
