import type { TextFamily } from "../types";

export const serverSidebar = {
  "serverSidebar.dockLabel": "Sunucular",
  "serverSidebar.homeAria": "Ana sayfa",
  "serverSidebar.addServer": "Sunucu ekle",
  "serverSidebar.menu.settings": "Sunucu ayarları",
  "serverSidebar.menu.delete": "Sunucuyu sil",
  "serverSidebar.menu.leave": "Sunucudan ayrıl",
} satisfies TextFamily;
