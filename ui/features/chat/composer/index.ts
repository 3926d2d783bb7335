import "./composer.css";

export { ChannelComposer } from "./ChannelComposer";
export { TypingLine } from "../../../lib/ui/messages";
export { MessageEditBox } from "./MessageEditBox";
