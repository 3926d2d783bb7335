import type { TextFamily } from "../types";

export const invite = {
  // The language segment of shared invite links, so a link opens in the sharer's language.
  "invite.locale.preference": "tr",
  "invite.error.prepareFailed": "Davet bağlantısı hazırlanamadı.",
} satisfies TextFamily;
