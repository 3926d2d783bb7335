import type { TextFamily } from "../types";

export const pushToTalk = {
  "pushToTalk.unassigned": "Kısayol atanmadı",
  "pushToTalk.captureCancelled": "Kısayol yakalama iptal edildi.",
  "pushToTalk.primaryKeyRequired": "Bir ana tuş da eklemelisin.",
  "pushToTalk.unsupportedKey": "Bu tuş genel kısayol olarak desteklenmiyor.",
  "pushToTalk.desktopOnly": "Genel bas-konuş yalnızca masaüstü uygulamasında çalışır.",
  "pushToTalk.shortcutRequired": "Bas-konuş için bir kısayol seç.",
  "pushToTalk.registerFailed": "Kısayol kaydedilemedi. Başka bir uygulama bu kısayolu kullanıyor olabilir.",
} satisfies TextFamily;
