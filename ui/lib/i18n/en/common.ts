import { textParam } from "../params";
import type { common as source } from "../tr/common";
import type { Translation } from "../types";
import { counted } from "../plural";

export const common: Translation<typeof source> = {
  "common.add": "Add",
  "common.cancel": "Cancel",
  "common.close": "Close",
  "common.create": "Create",
  "common.creating": "Creating...",
  "common.default": "Default",
  "common.delete": "Delete",
  "common.deleting": "Deleting...",
  "common.loading": "Loading...",
  "common.none": "None",
  "common.open": "Open",
  "common.permissions": "Permissions",
  "common.processing": "Processing...",
  "common.retry": "Retry",
  "common.save": "Save",
  "common.search": "Search",
  "common.settings": "Settings",
  "common.system": "System",
  "common.unknown": "Unknown",
  "common.botBadge": "BOT",
  "common.membersCount": (p) => counted("en", p.count, { one: "member", other: "members" }),
  "common.peopleCount": (p) => counted("en", p.count, { one: "person", other: "people" }),
  "common.updatedAt": (p) => `Updated: ${textParam(p.value)}`,
  "common.loadMore": "Load more",
  "common.download": "Download",
};
