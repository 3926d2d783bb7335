import { lazyView } from "../../lib/ui/lazyView";

export type { ConversationCalls, ConversationViewProps } from "./ConversationView";
export { openDirectMessage, openDirectMessageWithUser, type KnownDirectConversation } from "./directMessages";

// The friends workspace's columns and the group dialogs load with their first use, off the
// first screen.
export const ConversationInbox = lazyView(() => import("./ConversationInbox").then((m) => m.ConversationInbox));
export const ConversationView = lazyView(() => import("./ConversationView").then((m) => m.ConversationView));
export const GroupPickerDialog = lazyView(() => import("./GroupDialogs").then((m) => m.GroupPickerDialog), { frame: "dialog" });
