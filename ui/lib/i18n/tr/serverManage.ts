import type { TextFamily } from "../types";

export const serverManage = {
  "serverManage.success.delete": "Sunucu silindi",
  "serverManage.success.leave": "Sunucudan ayrıldın",
  "serverManage.error.delete": "Sunucu silinemedi",
  "serverManage.error.leave": "Sunucudan ayrılınamadı",
  "serverManage.kicker": "Sunucu yönetimi",
  "serverManage.confirmLabel": "Sunucu adı",
  "serverManage.confirmHint": "Onaylamak için sunucu adını aynen yaz.",
  "serverManage.title.delete": "Sunucuyu sil",
  "serverManage.title.leave": "Sunucudan ayrıl",
  "serverManage.body.delete": "Bu işlem geri alınamaz. Devam etmek için sunucu adını aynen yaz.",
  "serverManage.body.leave":
    "Sunucudan ayrıldığında kanallara erişimini kaybedersin. Daha sonra bir davetle geri dönebilirsin.",
  "serverManage.detail.delete": "Tüm kanallar, mesajlar ve davetler kalıcı olarak silinir.",
  "serverManage.detail.leave": "Bu işlem sunucuyu hesabından kaldırır.",
  "serverManage.action.delete": "Sunucuyu sil",
  "serverManage.action.leave": "Sunucudan ayrıl",
} satisfies TextFamily;
