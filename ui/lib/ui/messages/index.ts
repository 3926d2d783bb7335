// Pieces every message view shares: the channel chat and the conversations draw text, links
// and the typing line with the same parts.
export { InlineLink, LinkedText } from "./LinkedText";
export { splitLinks, type LinkPiece } from "./linkPass";
export { TypingLine } from "./TypingLine";
export { createTypingGate, TYPING_GATE_MS, type TypingGate } from "./typingGate";
export { typingText } from "./typingText";
export { fileSizeText } from "./fileSize";
