import type { TextFamily } from "../types";

export const presence = {
  "presence.online": "Çevrim içi",
  "presence.idle": "Dışarıda",
  "presence.dnd": "Meşgul",
  "presence.offline": "Çevrim dışı",
  "presence.error.updateFailed": "Durum güncellenemedi.",
} satisfies TextFamily;
