import { describeApiError, messageApi, uploadToPresignedForm } from "../../../lib/api";
import { attachmentContentType, type PendingAttachment } from "./pendingList";

export interface SentAttachment {
  objectKey: string;
  fileName: string;
}

/** The first upload that failed; its text is already on the file. */
export class UploadFailed extends Error {
  override name = "UploadFailed";
}

/**
 * Uploads the pending files one after another in list order. Files uploaded by an earlier
 * attempt keep their keys and are not sent again; the first failure marks its file and stops.
 */
export async function uploadPending(
  channelId: string,
  items: readonly PendingAttachment[],
  patch: (id: string, fields: Partial<PendingAttachment>) => void,
): Promise<SentAttachment[]> {
  const sent: SentAttachment[] = [];
  for (const item of items) {
    if (item.objectKey) {
      sent.push({ objectKey: item.objectKey, fileName: item.file.name });
      continue;
    }
    patch(item.id, { status: "uploading", error: null, progress: null });
    try {
      const session = await messageApi.createAttachmentUploadSession(channelId, {
        fileName: item.file.name,
        contentType: attachmentContentType(item.file),
        size: item.file.size,
      });
      await uploadToPresignedForm(session, item.file, (progress) => patch(item.id, { progress }));
      patch(item.id, { status: "uploaded", objectKey: session.objectKey, publicUrl: session.publicUrl, progress: null });
      sent.push({ objectKey: session.objectKey, fileName: item.file.name });
    } catch (error) {
      const text = describeApiError(error, "chat.uploadFailed");
      patch(item.id, { status: "error", error: text, progress: null });
      throw new UploadFailed(text);
    }
  }
  return sent;
}
