import { useEffect } from "react";
import { hasPermissionName } from "./permissions";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { cachedMembers, sortConversations } from "./navigation";

/** Keeps the friends workspace pointing at a conversation that exists. */
export function applyConversationSelection(): void {
  const workspace = useWorkspaceStore.getState();
  const contact = workspace.selectedDirectContact;
  if (contact) {
    if (contact.directConversationId && workspace.selectedConversationId !== contact.directConversationId) {
      workspace.updateSelectedDirectConversationId(contact.userId, contact.directConversationId);
    }
    return;
  }
  const conversations = sortConversations(Object.values(useConversationStore.getState().summaries));
  const selected = workspace.selectedConversationId;
  if (conversations.length === 0) {
    if (selected !== null) workspace.setSelectedConversationId(null);
    return;
  }
  if (workspace.selectedFriendId !== null) return;
  if (selected === null || !conversations.some((c) => c.id === selected)) {
    workspace.setSelectedConversationId(conversations[0]!.id);
  }
}

export function useWorkspaceSelectionRules(): void {
  const summaries = useConversationStore((s) => s.summaries);
  const contact = useWorkspaceStore((s) => s.selectedDirectContact);
  const selected = useWorkspaceStore((s) => s.selectedConversationId);
  const friend = useWorkspaceStore((s) => s.selectedFriendId);
  useEffect(() => {
    applyConversationSelection();
  }, [summaries, contact, selected, friend]);
}

/** Servers where the user may invite: their member lists are loaded once, so an invite can tell who is in already. */
export function useInviteMemberPreload(): void {
  const servers = useServerStore((s) => s.servers);
  useEffect(() => {
    for (const server of servers) {
      if (hasPermissionName(server.currentUserPermissions, "CreateInvites")) {
        cachedMembers(server.id).catch(() => undefined);
      }
    }
  }, [servers]);
}
