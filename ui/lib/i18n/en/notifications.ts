import { actorParam, countParam } from "../params";
import type { notifications as source } from "../tr/notifications";
import type { Translation } from "../types";

const someone = "Someone";

export const notifications: Translation<typeof source> = {
  "notifications.kind.tag": "Mention",
  "notifications.kind.reply": "Reply",
  "notifications.kind.reaction": "Reaction",
  "notifications.kind.friend": "Friend",
  "notifications.kind.conversation": "Conversation",
  "notifications.kind.call": "Call",
  "notifications.kind.default": "Notification",
  "notifications.actor.someone": someone,
  "notifications.headline.tag": (p) => `${actorParam(p.actor, someone)} mentioned you`,
  "notifications.headline.reply": (p) => `${actorParam(p.actor, someone)} replied to your message`,
  "notifications.headline.reaction": (p) => `${actorParam(p.actor, someone)} reacted to your message`,
  "notifications.headline.friendRequest": (p) => `${actorParam(p.actor, someone)} sent you a friend request`,
  "notifications.headline.friendAccepted": (p) => `${actorParam(p.actor, someone)} accepted your request`,
  "notifications.headline.conversationDefault": "New conversation activity",
  "notifications.headline.callDefault": "Voice conversation invite",
  "notifications.headline.default": "New notification",
  "notifications.preview.tag": "Open the notification to see the latest chat details.",
  "notifications.preview.default": "Open the notification to see the details.",
  "notifications.time.justNow": "Just now",
  "notifications.center.aria": "Notifications",
  "notifications.center.title": "Notifications",
  "notifications.center.unreadCount": (p) => `${countParam(p.count)} unread`,
  "notifications.center.subtitleUnread": "New mentions and activity gather here.",
  "notifications.center.subtitleEmpty": "There are no new notifications right now.",
  "notifications.center.markAllRead": "Mark as read",
  "notifications.center.closeAria": "Close notifications",
  "notifications.center.emptyTitle": "No notifications",
  "notifications.center.emptyBody": "New mentions will appear here when they arrive.",
};
