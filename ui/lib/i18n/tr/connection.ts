import type { TextFamily } from "../types";

export const connection = {
  "connection.reconnectingTitle": "Yeniden bağlanılıyor",
  "connection.reconnectingBody": "Gerçek zamanlı bağlantı yeniden kuruluyor. Yeni mesajlar birazdan gelecek.",
  "connection.disconnectedTitle": "Bağlantı kesildi",
  "connection.disconnectedBody": "Canlı güncellemeler durdu. Yeniden bağlanmayı deneyebilirsin.",
  "connection.reconnect": "Tekrar bağlan",
  "connection.connecting": "Bağlanıyor...",
} satisfies TextFamily;
