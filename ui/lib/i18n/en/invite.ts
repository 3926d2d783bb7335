import type { invite as source } from "../tr/invite";
import type { Translation } from "../types";

export const invite: Translation<typeof source> = {
  "invite.locale.preference": "en",
  "invite.error.prepareFailed": "The invite link could not be prepared.",
};
