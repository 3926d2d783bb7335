import { create } from "zustand";

export interface PendingLink {
  url: string;
  title: string | null;
  host: string | null;
}

export interface ExternalLinkState {
  pendingLink: PendingLink | null;
  requestLinkOpen(link: PendingLink): void;
  clearPendingLink(): void;
}

export const useExternalLinkStore = create<ExternalLinkState>()((set) => ({
  pendingLink: null,
  requestLinkOpen: (link) => set({ pendingLink: link }),
  clearPendingLink: () => set((s) => (s.pendingLink === null ? s : { pendingLink: null })),
}));
