import "./chat.css";

export { ChannelChatPanel, type ChannelChatPanelProps } from "./ChannelChatPanel";
