import { create } from "zustand";

interface ShellState {
  /** True while the workspace's first load runs; the banner reads it as "connecting". */
  workspaceLoading: boolean;
  screenShareSettingsOpen: boolean;
  createGroupOpen: boolean;
  setWorkspaceLoading(value: boolean): void;
  setScreenShareSettingsOpen(value: boolean): void;
  setCreateGroupOpen(value: boolean): void;
}

export const useShellStore = create<ShellState>()((set) => ({
  workspaceLoading: false,
  screenShareSettingsOpen: false,
  createGroupOpen: false,
  setWorkspaceLoading: (value) => set((s) => (s.workspaceLoading === value ? s : { workspaceLoading: value })),
  setScreenShareSettingsOpen: (value) => set((s) => (s.screenShareSettingsOpen === value ? s : { screenShareSettingsOpen: value })),
  setCreateGroupOpen: (value) => set((s) => (s.createGroupOpen === value ? s : { createGroupOpen: value })),
}));
