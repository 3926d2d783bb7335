import type { TextFamily } from "../types";

export const createServer = {
  "createServer.error.generic": "Sunucu oluşturulurken bir sorun oluştu.",
  "createServer.error.invalidInvite": "Davet kodu geçersiz.",
  "createServer.modal.createKicker": "Yeni alan",
  "createServer.modal.joinKicker": "Katılım paneli",
  "createServer.modal.createTitle": "Sunucu oluştur",
  "createServer.modal.joinTitle": "Sunucuya katıl",
  "createServer.modal.createBody":
    "Topluluğunu sıfırdan başlat, kanallarını daha sonra sakin bir düzen içinde şekillendir.",
  "createServer.modal.joinBody": "Tek bir davet koduyla var olan bir topluluğa bağlan.",
  "createServer.modal.tabCreate": "Oluştur",
  "createServer.modal.tabJoin": "Katıl",
  "createServer.modal.nameLabel": "Sunucu adı",
  "createServer.modal.namePlaceholder": "Örneğin: Derin Devre",
  "createServer.modal.createSubmit": "Sunucu oluştur",
  "createServer.modal.joinCodeLabel": "Davet kodu",
  "createServer.modal.joinCodePlaceholder": "Kodu veya bir quorvel://invite/... bağlantısını yapıştır",
  "createServer.modal.joinSubmit": "Sunucuya katıl",
  "createServer.modal.validating": "Doğrulanıyor...",
} satisfies TextFamily;
