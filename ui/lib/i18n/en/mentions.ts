import type { mentions as source } from "../tr/mentions";
import type { Translation } from "../types";

export const mentions: Translation<typeof source> = {
  "mentions.roleFallback": "role",
  "mentions.labelFallback": "mention",
  "mentions.roleTypeLabel": "Role",
  "mentions.section.users": "Users",
  "mentions.section.roles": "Roles",
};
