/** One chosen file waiting in the composer until the message goes out. */
export interface PendingAttachment {
  id: string;
  file: File;
  /** A local object URL for pictures, revoked when the entry goes. */
  previewUrl: string | null;
  objectKey: string | null;
  publicUrl: string | null;
  status: "pending" | "uploading" | "uploaded" | "error";
  error: string | null;
  /** Share sent while uploading, when the transport reports it. */
  progress: number | null;
}

export const MAX_PENDING_ATTACHMENTS = 5;
export const MAX_ATTACHMENT_BYTES = 26_214_400;

export interface AddResult {
  list: PendingAttachment[];
  rejected: number;
}

/**
 * Appends the acceptable files: a non-blank name, 1 byte to 25 MiB, and no more than the places
 * that were free when the call began. Duplicates are not looked for.
 */
export function addFiles(
  list: readonly PendingAttachment[],
  files: readonly File[],
  makeEntry: (file: File) => PendingAttachment,
): AddResult {
  const free = Math.max(0, MAX_PENDING_ATTACHMENTS - list.length);
  const added: PendingAttachment[] = [];
  let rejected = 0;
  for (const file of files) {
    if (file.name.trim() === "" || file.size <= 0 || file.size > MAX_ATTACHMENT_BYTES || added.length >= free) {
      rejected += 1;
      continue;
    }
    added.push(makeEntry(file));
  }
  return { list: added.length === 0 ? [...list] : [...list, ...added], rejected };
}

/** The fixed text of the toast for files that were turned away. */
export function rejectionText(count: number): string {
  return count === 1
    ? "Bir dosya eklenemedi. Dosya başına sınır 25 MB."
    : `${count} dosya eklenemedi. Dosya başına sınır 25 MB.`;
}

const TYPES_BY_EXTENSION: Record<string, string> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
  gif: "image/gif",
  pdf: "application/pdf",
};

/** The file's own media type, else one guessed from its extension. */
export function attachmentContentType(file: { name: string; type: string }): string {
  if (file.type !== "") return file.type;
  const dot = file.name.lastIndexOf(".");
  const extension = dot < 0 ? "" : file.name.slice(dot + 1).toLowerCase();
  return TYPES_BY_EXTENSION[extension] ?? "application/octet-stream";
}
