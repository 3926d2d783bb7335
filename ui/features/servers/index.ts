export { loadServerSnapshot, openServer, refreshServerStructure } from "./snapshot/serverSnapshot";
export { ServerDock, type ServerDockProps } from "./dock/ServerDock";
export { ChannelPanel, type ChannelPanelProps } from "./channels/ChannelPanel";
export { useServersUi } from "./serversUi";
export { shownChannel, useShownChannel } from "./channels/shownChannel";
export { MembersPanel, type SetBlocked } from "./members/MembersPanel";
