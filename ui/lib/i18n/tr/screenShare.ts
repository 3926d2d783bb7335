import { textParam } from "../params";
import type { Params, TextFamily } from "../types";

export const screenShare = {
  "screenShare.modal.resolution.720.note": "Daha hafif ve daha kararlı",
  "screenShare.modal.resolution.900.note": "Günlük kullanım için dengeli",
  "screenShare.modal.resolution.1080.note": "Daha net yayın",
  "screenShare.modal.frameRate.30.note": "Standart akış",
  "screenShare.modal.frameRate.60.note": "Daha akıcı hareket",
  "screenShare.modal.kicker": "Yayın merkezi",
  "screenShare.modal.title": "Ekran paylaşımı",
  "screenShare.modal.body":
    "Bir ses kanalındayken buradan yayın başlatabilir, kaynağı değiştirebilir; çözünürlüğü, FPS'yi ve sistem sesini yönetebilirsin.",
  "screenShare.modal.statusTitle": "Durum",
  "screenShare.modal.connectedTo": (p: Params<"name">) => `Bağlı kanal: ${textParam(p.name)}`,
  "screenShare.modal.noChannel": "Yayın açmak için önce bir ses kanalında olman gerekiyor.",
  "screenShare.modal.noPermission":
    "Bu kanalda ekran yayını açma iznin yok, ancak geçerli ayarları yine de inceleyebilirsin.",
  "screenShare.modal.statusLive": "Canlı",
  "screenShare.modal.statusReady": "Hazır",
  "screenShare.modal.streamOff": "Yayın kapalı",
  "screenShare.modal.streamVisible": (p: Params<"value">) =>
    `${textParam(p.value)} şu anda diğer katılımcılara görünüyor.`,
  "screenShare.modal.streamSwitchesView": "Başlattığında orta panel doğrudan yayın görünümüne geçer.",
  "screenShare.modal.streamVoiceOnly": "Bu özellik yalnızca bağlı olduğun ses kanalında etkin.",
  "screenShare.modal.selectedProfile": (p: Params<"value">) => `Seçili profil: ${textParam(p.value)}`,
  "screenShare.modal.audioLiveActive": "Sistem sesi şu anda yayına dahil ediliyor.",
  "screenShare.modal.audioRequestedMissing": "Sistem sesi istendi, ancak bu kaynak bir ses kanalı sağlamadı.",
  "screenShare.modal.audioOff": "Sistem sesi kapalı.",
  "screenShare.modal.audioWillRequest": "Yayın başladığında sistem sesi de istenecek.",
  "screenShare.modal.audioVideoOnly": "Yayın yalnızca görüntü olarak başlayacak.",
  "screenShare.modal.videoTitle": "Görüntü kalitesi",
  "screenShare.modal.videoBody": "Yayının çözünürlüğünü ve kare hızını seç.",
  "screenShare.modal.systemAudioTitle": "Sistem sesi",
  "screenShare.modal.systemAudioBody":
    "Her zaman desteklenmeyebilir. Yayın sırasında değiştirirsen kaynak seçimi yeniden açılır; en iyi sonucu genellikle bir Chrome sekmesi verir.",
  "screenShare.modal.changeSource": "Kaynağı değiştir",
  "screenShare.modal.end": "Yayını bitir",
  "screenShare.modal.start": "Yayını başlat",
  "screenShare.modal.starting": "Hazırlanıyor...",
} satisfies TextFamily;
