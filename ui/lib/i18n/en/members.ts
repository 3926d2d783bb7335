import { textParam } from "../params";
import type { members as source } from "../tr/members";
import type { Translation } from "../types";

export const members: Translation<typeof source> = {
  "members.group.online": "Online",
  "members.group.offline": "Offline",
  "members.loadMore.render": "Show more people",
  "members.loadMore.fetch": "Load more people",
  "members.placeholder.title": "Standing by",
  "members.placeholder.body": "The team view opens here when an active server is selected.",
  "members.status.serverMuted": "Muted on server",
  "members.status.localMuted": "Muted locally",
  "members.popout.fullProfile": "Open full profile",
  "members.popout.moreRoles": "Show remaining roles",
  "members.popout.inServer": (p) => `${textParam(p.value)} in server`,
  "members.popout.commands": "Commands",
  "members.popout.commandsOfflineHint": "While the bot is offline its commands may not respond.",
  "members.popout.commandsEmpty": "This bot has no commands registered in this server.",
  "members.popout.roles": "Roles",
  "members.popout.rolesEmpty": "There are no custom roles for this user.",
  "members.popout.note": "Note",
  "members.popout.noteVisibleOnlyToYou": "Visible only to you",
  "members.popout.noteLoading": "Loading note...",
  "members.popout.notePlaceholder": "Add a private note for this user",
  "members.popout.noteLoadFailed": "Private note could not be loaded",
  "members.popout.noteSaveFailed": "Private note could not be saved",
  "members.popout.noteSaving": "Saving...",
};
