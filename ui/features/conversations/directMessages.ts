import { conversationApi, describeApiError } from "../../lib/api";
import type { DirectContact } from "../../lib/records";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { toast } from "../../lib/stores/useToastStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";

function showFriendsWorkspace(): void {
  // A full-screen stream would hide the conversation.
  useVoiceStore.getState().setActiveScreenShare(null);
  useWorkspaceStore.getState().setActiveWorkspace("friends");
}

/**
 * Opens the direct conversation with a contact: the known one when the contact or the friend
 * record names it, else the contact as a draft that the first message turns into a conversation.
 */
export function openDirectMessage(contact: DirectContact): void {
  showFriendsWorkspace();
  const friend = useFriendsStore.getState().friends.find((f) => f.userId === contact.userId);
  const known = contact.directConversationId ?? friend?.directConversationId ?? null;
  const workspace = useWorkspaceStore.getState();
  if (known) workspace.setSelectedConversationId(known);
  else workspace.setSelectedDirectContact({ ...contact, directConversationId: null });
}

/** Where the caller already knows a direct conversation id from (the profile dialog does). */
export interface KnownDirectConversation {
  /** Also look through the direct summaries for one with this user. */
  searchSummaries?: boolean;
  conversationId?: string | null;
}

/**
 * Opens the direct conversation with a user, creating it when none is known. Gives the id, or
 * null after a failure (already shown as a toast).
 */
export async function openDirectMessageWithUser(userId: string, known: KnownDirectConversation = {}): Promise<string | null> {
  let id = known.conversationId ?? useFriendsStore.getState().friends.find((f) => f.userId === userId)?.directConversationId ?? null;
  if (!id && known.searchSummaries) {
    id =
      Object.values(useConversationStore.getState().summaries).find(
        (s) => s.type === "direct" && s.members.some((m) => m.userId === userId),
      )?.id ?? null;
  }
  if (!id) {
    try {
      const summary = await conversationApi.createDirectConversation(userId);
      useConversationStore.getState().upsertConversationSummary(summary);
      id = summary.id;
    } catch (error) {
      toast.error(describeApiError(error, "social.directMessageOpenFailed"));
      return null;
    }
  }
  showFriendsWorkspace();
  useWorkspaceStore.getState().setSelectedConversationId(id);
  return id;
}

