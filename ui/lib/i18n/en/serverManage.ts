import type { serverManage as source } from "../tr/serverManage";
import type { Translation } from "../types";

export const serverManage: Translation<typeof source> = {
  "serverManage.success.delete": "Server deleted",
  "serverManage.success.leave": "You left the server",
  "serverManage.error.delete": "The server could not be deleted",
  "serverManage.error.leave": "The server could not be left",
  "serverManage.kicker": "Server management",
  "serverManage.confirmLabel": "Server name",
  "serverManage.confirmHint": "Type the server name exactly to confirm.",
  "serverManage.title.delete": "Delete server",
  "serverManage.title.leave": "Leave server",
  "serverManage.body.delete": "This action cannot be undone. Type the server name exactly to continue.",
  "serverManage.body.leave": "Once you leave the server, you lose channel access. You can return later with an invite.",
  "serverManage.detail.delete": "All channels, messages, and invites are removed permanently.",
  "serverManage.detail.leave": "This action removes the server from your account.",
  "serverManage.action.delete": "Delete server",
  "serverManage.action.leave": "Leave server",
};
