import { textParam } from "../params";
import type { Params, TextFamily } from "../types";

export const members = {
  "members.group.online": "Çevrim içi",
  "members.group.offline": "Çevrim dışı",
  "members.loadMore.render": "Daha fazla kişi göster",
  "members.loadMore.fetch": "Daha fazla kişi yükle",
  "members.placeholder.title": "Beklemede",
  "members.placeholder.body": "Etkin bir sunucu seçildiğinde ekip görünümü burada açılır.",
  "members.status.serverMuted": "Sunucuda susturuldu",
  "members.status.localMuted": "Yerel olarak susturuldu",
  "members.popout.fullProfile": "Tam profili aç",
  "members.popout.moreRoles": "Kalan rolleri göster",
  "members.popout.inServer": (p: Params<"value">) => `${textParam(p.value)} sunucuya katıldı`,
  "members.popout.commands": "Komutlar",
  "members.popout.commandsOfflineHint": "Bot çevrim dışıyken komutları yanıt vermeyebilir.",
  "members.popout.commandsEmpty": "Bu botun bu sunucuda kayıtlı komutu yok.",
  "members.popout.roles": "Roller",
  "members.popout.rolesEmpty": "Bu kullanıcının özel rolü yok.",
  "members.popout.note": "Not",
  "members.popout.noteVisibleOnlyToYou": "Yalnızca sen görebilirsin",
  "members.popout.noteLoading": "Not yükleniyor...",
  "members.popout.notePlaceholder": "Bu kullanıcı için özel bir not ekle",
  "members.popout.noteLoadFailed": "Özel not yüklenemedi",
  "members.popout.noteSaveFailed": "Özel not kaydedilemedi",
  "members.popout.noteSaving": "Kaydediliyor...",
} satisfies TextFamily;
