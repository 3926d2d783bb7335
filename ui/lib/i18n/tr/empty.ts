import type { TextFamily } from "../types";

export const empty = {
  "empty.kicker": "Görev güvertesi",
  "empty.title": "Henüz bir çalışma alanın yok",
  "empty.body": "Akışı başlatmak için yeni bir sunucu oluştur ya da davet koduyla var olan bir topluluğa katıl.",
  "empty.addServer": "Sunucu ekle",
} satisfies TextFamily;
