import "./composer.css";

export { ChannelComposer } from "./ChannelComposer";
export { TypingLine } from "./TypingLine";
export { MessageEditBox } from "./MessageEditBox";
