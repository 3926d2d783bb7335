import type { TextFamily } from "../types";

export const mentions = {
  "mentions.roleFallback": "rol",
  "mentions.labelFallback": "etiket",
  "mentions.roleTypeLabel": "Rol",
  // Spelled as the product ships it; changing it needs product sign-off.
  "mentions.section.users": "Kullanicilar",
  "mentions.section.roles": "Roller",
} satisfies TextFamily;
