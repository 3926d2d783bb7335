import type { presence as source } from "../tr/presence";
import type { Translation } from "../types";

export const presence: Translation<typeof source> = {
  "presence.online": "Online",
  "presence.idle": "Away",
  "presence.dnd": "Do not disturb",
  "presence.offline": "Offline",
  "presence.error.updateFailed": "Status could not be updated.",
};
