import { create } from "zustand";
import type { DirectContact } from "../records";

export type Workspace = "server" | "friends";

export interface WorkspaceFields {
  activeWorkspace: Workspace;
  selectedFriendId: string | null;
  selectedConversationId: string | null;
  selectedDirectContact: DirectContact | null;
}

export interface WorkspaceState extends WorkspaceFields {
  setActiveWorkspace(workspace: Workspace): void;
  setSelectedFriendId(id: string | null): void;
  setSelectedConversationId(id: string | null): void;
  setSelectedDirectContact(contact: DirectContact | null): void;
  updateSelectedDirectConversationId(userId: string, conversationId: string): void;
  reset(): void;
}

export const workspaceDefaults = (): WorkspaceFields => ({
  activeWorkspace: "server",
  selectedFriendId: null,
  selectedConversationId: null,
  selectedDirectContact: null,
});

const noSelection = { selectedFriendId: null, selectedConversationId: null, selectedDirectContact: null };

export const useWorkspaceStore = create<WorkspaceState>()((set) => ({
  ...workspaceDefaults(),
  setActiveWorkspace: (workspace) => set((s) => (s.activeWorkspace === workspace ? s : { activeWorkspace: workspace })),
  // The three selections exclude each other: choosing one clears the other two.
  setSelectedFriendId: (id) => set({ ...noSelection, selectedFriendId: id }),
  setSelectedConversationId: (id) => set({ ...noSelection, selectedConversationId: id }),
  setSelectedDirectContact: (contact) => set({ ...noSelection, selectedDirectContact: contact }),
  updateSelectedDirectConversationId: (userId, conversationId) =>
    set((s) => {
      const contact = s.selectedDirectContact;
      if (!contact || contact.userId !== userId) return s;
      return {
        selectedConversationId: conversationId,
        selectedDirectContact: { ...contact, directConversationId: conversationId },
      };
    }),
  reset: () => set(workspaceDefaults()),
}));
