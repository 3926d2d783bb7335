import { hostInvoke, isDesktopHost } from "../bridge";
import type { UploadSession } from "../records";

// These failures are fixed texts, not localised: callers show their own fallback text through
// describeApiError, so people never read them as such.
const NO_SECURE_CONNECTION = "Dosya depolama servisine güvenli bağlantı kurulamadı.";
const STORAGE_NOT_READY = "Dosya depolama alanı hazır değil.";
const TOO_LARGE = "Dosya boyutu izin verilen sınırı aşıyor.";
const failedWith = (status: number) => `Dosya yüklenemedi (${status}).`;

/** Share of the file sent so far, from 0 to 1. */
export type UploadProgress = (fraction: number) => void;

/**
 * Stores one file through the presigned form of an upload session: the one routine for every
 * upload (attachments, avatars, server images, emojis). Inside the desktop host the host posts
 * the form; in a browser the page does. Rejects with an Error whose message is one of the fixed
 * texts above.
 */
export async function uploadToPresignedForm(session: UploadSession, file: File, onProgress?: UploadProgress): Promise<void> {
  if (isDesktopHost()) {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      await hostInvoke("upload_presigned_post", {
        url: session.uploadUrl,
        fields: session.fields,
        fileName: file.name,
        // Binary as it is: the bridge hands a byte array to the host without a list of numbers.
        fileBytes: bytes,
      });
    } catch {
      throw new Error(NO_SECURE_CONNECTION);
    }
    onProgress?.(1);
    return;
  }
  const form = new FormData();
  for (const [name, value] of Object.entries(session.fields)) form.append(name, value);
  form.append("file", file, file.name);
  const status = await postForm(session.uploadUrl, form, onProgress);
  if (status >= 200 && status < 300) return;
  if (status === 404) throw new Error(STORAGE_NOT_READY);
  if (status === 413) throw new Error(TOO_LARGE);
  throw new Error(failedWith(status));
}

// XMLHttpRequest rather than fetch: only it reports how much of a request body has gone out.
function postForm(url: string, form: FormData, onProgress?: UploadProgress): Promise<number> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("POST", url);
    request.upload.onprogress = (event) => {
      if (event.lengthComputable && event.total > 0) onProgress?.(event.loaded / event.total);
    };
    request.onload = () => resolve(request.status);
    request.onerror = () => reject(new Error(NO_SECURE_CONNECTION));
    request.onabort = () => reject(new Error(NO_SECURE_CONNECTION));
    request.send(form);
  });
}
