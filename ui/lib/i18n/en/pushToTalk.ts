import type { pushToTalk as source } from "../tr/pushToTalk";
import type { Translation } from "../types";

export const pushToTalk: Translation<typeof source> = {
  "pushToTalk.unassigned": "No shortcut assigned",
  "pushToTalk.captureCancelled": "Shortcut capture cancelled.",
  "pushToTalk.primaryKeyRequired": "You need to add a primary key too.",
  "pushToTalk.unsupportedKey": "This key is not supported as a global shortcut.",
  "pushToTalk.desktopOnly": "Global push-to-talk only works in the desktop app.",
  "pushToTalk.shortcutRequired": "Choose a shortcut for push-to-talk.",
  "pushToTalk.registerFailed": "The shortcut could not be registered. Another app may already be using it.",
};
