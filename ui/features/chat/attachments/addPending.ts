import { toast } from "../../../lib/stores/useToastStore";
import { addFiles, rejectionText, type PendingAttachment } from "./pendingList";

function makeEntry(file: File): PendingAttachment {
  return {
    id: crypto.randomUUID(),
    file,
    previewUrl: file.type.startsWith("image/") ? URL.createObjectURL(file) : null,
    objectKey: null,
    publicUrl: null,
    status: "pending",
    error: null,
    progress: null,
  };
}

/** The list with the acceptable files appended; the files turned away are counted in one toast. */
export function addPending(list: readonly PendingAttachment[], files: readonly File[]): PendingAttachment[] {
  const { list: next, rejected } = addFiles(list, files, makeEntry);
  if (rejected > 0) toast.error(rejectionText(rejected));
  return next;
}
