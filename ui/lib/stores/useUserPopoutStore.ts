import { create } from "zustand";

export type PopoutSource = "message-author" | "message-mention" | "member-list";

export interface AnchorRect {
  top: number;
  left: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

export interface UserPopout {
  userId: string;
  serverId: string;
  anchorRect: AnchorRect;
  source: PopoutSource;
}

export interface UserPopoutState {
  popout: UserPopout | null;
  openPopout(card: UserPopout): void;
  closePopout(): void;
}

export const useUserPopoutStore = create<UserPopoutState>()((set) => ({
  popout: null,
  openPopout: (card) => set({ popout: card }),
  closePopout: () => set((s) => (s.popout === null ? s : { popout: null })),
}));
