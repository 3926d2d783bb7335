import "./chat.css";

export { ChannelChatPanel, type ChannelChatPanelProps } from "./ChannelChatPanel";
export { ChannelTimeline, type ChannelTimelineProps } from "./timeline/ChannelTimeline";
