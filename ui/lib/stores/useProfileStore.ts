import { create } from "zustand";

export interface OpenProfile {
  userId: string;
  /** the server the profile was opened from, when there was one */
  serverId?: string | null;
}

export interface ProfileState {
  profile: OpenProfile | null;
  openProfile(profile: OpenProfile): void;
  closeProfile(): void;
}

export const useProfileStore = create<ProfileState>()((set) => ({
  profile: null,
  openProfile: (profile) => set({ profile }),
  closeProfile: () => set((s) => (s.profile === null ? s : { profile: null })),
}));
