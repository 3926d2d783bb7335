import type { tr } from "../tr";
import type { Translation } from "../types";
import { common } from "./common";
import { app } from "./app";
import { login } from "./login";
import { settings } from "./settings";
import { pushToTalk } from "./pushToTalk";
import { notifications } from "./notifications";
import { connection } from "./connection";
import { empty } from "./empty";
import { members } from "./members";
import { profile } from "./profile";
import { moderation } from "./moderation";
import { mentions } from "./mentions";
import { chat } from "./chat";
import { typing } from "./typing";
import { invite } from "./invite";
import { presence } from "./presence";
import { social } from "./social";
import { serverSettings } from "./serverSettings";
import { serverPermissions } from "./serverPermissions";
import { createServer } from "./createServer";
import { externalLink } from "./externalLink";
import { inviteModal } from "./inviteModal";
import { screenShare } from "./screenShare";
import { serverManage } from "./serverManage";
import { serverSidebar } from "./serverSidebar";
import { channelSidebar } from "./channelSidebar";
import { voice } from "./voice";
import { signalr } from "./signalr";
import { errors } from "./errors";

export const en: Translation<typeof tr> = {
  ...common,
  ...app,
  ...login,
  ...settings,
  ...pushToTalk,
  ...notifications,
  ...connection,
  ...empty,
  ...members,
  ...profile,
  ...moderation,
  ...mentions,
  ...chat,
  ...typing,
  ...invite,
  ...presence,
  ...social,
  ...serverSettings,
  ...serverPermissions,
  ...createServer,
  ...externalLink,
  ...inviteModal,
  ...screenShare,
  ...serverManage,
  ...serverSidebar,
  ...channelSidebar,
  ...voice,
  ...signalr,
  ...errors,
};
