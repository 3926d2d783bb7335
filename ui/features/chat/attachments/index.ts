export { LazyDropOverlay } from "./LazyDropOverlay";
export { LazyPendingAttachmentList } from "./LazyPendingAttachmentList";
export { usePendingAttachments, type PendingAttachments } from "./usePendingAttachments";
export { useFileDrop } from "./useFileDrop";
export type { PendingAttachment } from "./pendingList";
