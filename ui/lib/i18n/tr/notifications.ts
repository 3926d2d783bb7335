import { actorParam, countParam } from "../params";
import type { Params, TextFamily } from "../types";

const someone = "Birisi";

export const notifications = {
  "notifications.kind.tag": "Etiket",
  "notifications.kind.reply": "Yanıt",
  "notifications.kind.reaction": "Tepki",
  "notifications.kind.friend": "Arkadaş",
  "notifications.kind.conversation": "Sohbet",
  "notifications.kind.call": "Arama",
  "notifications.kind.default": "Bildirim",
  "notifications.actor.someone": someone,
  "notifications.headline.tag": (p: Params<"actor">) => `${actorParam(p.actor, someone)} seni etiketledi`,
  "notifications.headline.reply": (p: Params<"actor">) => `${actorParam(p.actor, someone)} mesajına yanıt verdi`,
  "notifications.headline.reaction": (p: Params<"actor">) => `${actorParam(p.actor, someone)} mesajına tepki verdi`,
  "notifications.headline.friendRequest": (p: Params<"actor">) =>
    `${actorParam(p.actor, someone)} sana arkadaşlık isteği gönderdi`,
  "notifications.headline.friendAccepted": (p: Params<"actor">) =>
    `${actorParam(p.actor, someone)} arkadaşlık isteğini kabul etti`,
  "notifications.headline.conversationDefault": "Yeni sohbet etkinliği",
  "notifications.headline.callDefault": "Sesli sohbet daveti",
  "notifications.headline.default": "Yeni bildirim",
  "notifications.preview.tag": "Sohbetteki son ayrıntıları görmek için bildirimi aç.",
  "notifications.preview.default": "Ayrıntıları görmek için bildirimi aç.",
  "notifications.time.justNow": "Az önce",
  "notifications.center.aria": "Bildirimler",
  "notifications.center.title": "Bildirimler",
  "notifications.center.unreadCount": (p: Params<"count">) => `${countParam(p.count)} okunmamış`,
  "notifications.center.subtitleUnread": "Yeni etiketler ve etkinlikler burada toplanır.",
  "notifications.center.subtitleEmpty": "Şu anda yeni bildirim yok.",
  "notifications.center.markAllRead": "Okundu say",
  "notifications.center.closeAria": "Bildirimleri kapat",
  "notifications.center.emptyTitle": "Bildirim yok",
  "notifications.center.emptyBody": "Yeni etiketler geldiğinde burada görünecek.",
} satisfies TextFamily;
