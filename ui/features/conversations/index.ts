import { lazyView } from "../../lib/ui/lazyView";

export type { ConversationCalls, ConversationViewProps } from "./ConversationView";
import { translate } from "../../lib/i18n";
import type { DirectContact } from "../../lib/records";
import { toast } from "../../lib/stores/useToastStore";
import type { KnownDirectConversation } from "./directMessages";

export type { KnownDirectConversation } from "./directMessages";

// Opening a conversation loads its code on first use: the first screen does not carry it. A
// chunk that cannot be fetched fails like the opening itself.
const directMessages = () =>
  import("./directMessages").catch((error: unknown) => {
    console.error("[conversations] the conversation code could not be loaded", error);
    toast.error(translate("social.directMessageOpenFailed"));
    return null;
  });

/** Opens the direct conversation with a contact, or the contact as a draft. */
export function openDirectMessage(contact: DirectContact): Promise<void> {
  return directMessages().then((m) => m?.openDirectMessage(contact));
}

/** Opens (or creates) the direct conversation with a user; gives its id, null after a failure (shown as a toast). */
export function openDirectMessageWithUser(userId: string, known?: KnownDirectConversation): Promise<string | null> {
  return directMessages().then((m) => (m ? m.openDirectMessageWithUser(userId, known) : null));
}

// The friends workspace's columns and the group dialogs load with their first use, off the
// first screen.
export const ConversationInbox = lazyView(() => import("./ConversationInbox").then((m) => m.ConversationInbox));
export const ConversationView = lazyView(() => import("./ConversationView").then((m) => m.ConversationView));
export const GroupPickerDialog = lazyView(() => import("./GroupDialogs").then((m) => m.GroupPickerDialog), { frame: "dialog" });
