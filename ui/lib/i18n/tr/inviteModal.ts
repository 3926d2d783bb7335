import { countParam, textParam } from "../params";
import type { Params, TextFamily } from "../types";

export const inviteModal = {
  "inviteModal.kicker": "Davet hattı",
  "inviteModal.noPermission": "Bu sunucuda yeni davet oluşturma iznin yok.",
  "inviteModal.manageBody": "Standart bir bağlantı paylaşabilir ya da istersen kalıcı davet modunu açabilirsin.",
  "inviteModal.createOnlyBody":
    "Bu pencere standart 24 saatlik bir davet oluşturur. Kalıcı davetler için davetleri yönetme izni de gerekir.",
  "inviteModal.codeLabel": "Davet kodu",
  "inviteModal.preparingCode": "Hazırlanıyor...",
  "inviteModal.expiryAt": (p: Params<"value">) => `Bu bağlantı ${textParam(p.value)} tarihine kadar geçerli.`,
  "inviteModal.expiryUnlimited": "Bu bağlantı kalıcı olarak etkin kalacak.",
  "inviteModal.preparingBody": "Davet bağlantısı hazırlanıyor...",
  "inviteModal.chipUnlimited": "Kalıcı",
  "inviteModal.chip24h": "24 saat",
  "inviteModal.maxUses": (p: Params<"count">) => `${countParam(p.count)} kullanım`,
  "inviteModal.unlimitedUses": "Sınırsız kullanım",
  "inviteModal.toggleTitle": "Kalıcı davet",
  "inviteModal.toggleBody":
    "Açıkken davet bağlantısının süresi dolmaz. Kapatırsan yeni bağlantı 24 saatlik olarak oluşturulur.",
  "inviteModal.linkLabel": "Paylaşılabilir bağlantı",
  "inviteModal.preparingLink": "Bağlantı hazırlanıyor...",
  "inviteModal.closeWindow": "Pencereyi kapat",
} satisfies TextFamily;
