import type { TextFamily } from "../types";

export const externalLink = {
  "externalLink.error.openFailed": "Bağlantı açılamadı.",
  "externalLink.modal.kicker": "Harici bağlantı",
  "externalLink.modal.title": "Quorvel'den ayrılıyorsun",
  "externalLink.modal.body": "Bu bağlantı varsayılan tarayıcında açılacak. Yalnızca güvendiğin bağlantıları aç.",
  "externalLink.modal.defaultTitle": "Harici bağlantı",
  "externalLink.modal.open": "Bağlantıyı aç",
  "externalLink.modal.opening": "Açılıyor...",
} satisfies TextFamily;
