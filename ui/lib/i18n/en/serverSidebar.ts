import type { serverSidebar as source } from "../tr/serverSidebar";
import type { Translation } from "../types";

export const serverSidebar: Translation<typeof source> = {
  "serverSidebar.dockLabel": "Servers",
  "serverSidebar.homeAria": "Home",
  "serverSidebar.addServer": "Add server",
  "serverSidebar.menu.settings": "Server settings",
  "serverSidebar.menu.delete": "Delete server",
  "serverSidebar.menu.leave": "Leave server",
};
