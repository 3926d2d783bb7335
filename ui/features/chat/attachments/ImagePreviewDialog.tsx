import { useEffect, useId, useState, type KeyboardEvent } from "react";
import { useI18n } from "../../../lib/i18n";
import type { ChannelMessage, MessageAttachment } from "../../../lib/records";
import { Dialog } from "../../../lib/ui/Dialog";
import { fileSizeText } from "../../../lib/ui/messages";
import { SaveButton } from "./MessageAttachments";
import { useAccessUrl } from "./useAccessUrl";
import "./preview.css";

export interface ImagePreviewDialogProps {
  channelId: string;
  messageId: string;
  pictures: readonly MessageAttachment[];
  startId: string;
  onClose: () => void;
}

/**
 * A message's pictures over the whole window. Escape or the backdrop closes it (the dialog's
 * own rules); the left and right arrow keys step through the message's pictures.
 */
export function ImagePreviewDialog({ channelId, messageId, pictures, startId, onClose }: ImagePreviewDialogProps) {
  const { t } = useI18n();
  const nameId = useId();
  const [index, setIndex] = useState(() => Math.max(0, pictures.findIndex((p) => p.id === startId)));
  const file = pictures[index] ?? pictures[0];

  // The page behind does not scroll while the preview is open.
  useEffect(() => {
    const previous = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = previous;
    };
  }, []);

  if (!file) return null;
  const step = (by: number) => setIndex((i) => (i + by + pictures.length) % pictures.length);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "ArrowRight" && pictures.length > 1) {
      event.preventDefault();
      step(1);
    } else if (event.key === "ArrowLeft" && pictures.length > 1) {
      event.preventDefault();
      step(-1);
    }
  };
  const message = { id: messageId, channelId } as ChannelMessage;

  return (
    <Dialog labelledBy={nameId} onClose={onClose} className="image-preview">
      <span id={nameId} hidden>
        {t("chat.imagePreviewDialogAria", { fileName: file.fileName })}
      </span>
      <div className="image-preview-body" onKeyDown={onKeyDown}>
        <div className="image-preview-toolbar">
          <span className="image-preview-name" title={file.fileName}>
            {file.fileName}
          </span>
          <span className="image-preview-size">{fileSizeText(file.sizeBytes)}</span>
          {pictures.length > 1 && (
            <span className="image-preview-count">
              {index + 1} / {pictures.length}
            </span>
          )}
          <SaveButton message={message} file={file} t={t} />
          <button type="button" className="image-preview-close" aria-label={t("chat.imagePreviewClose")} title={t("chat.imagePreviewClose")} onClick={onClose}>
            ×
          </button>
        </div>
        <PreviewImage key={file.id} channelId={channelId} messageId={messageId} file={file} />
      </div>
    </Dialog>
  );
}

function PreviewImage({ channelId, messageId, file }: { channelId: string; messageId: string; file: MessageAttachment }) {
  const { t } = useI18n();
  const { src, fresh, loading } = useAccessUrl(channelId, messageId, file);
  return (
    <div className="image-preview-stage">
      {loading && !fresh && !file.url ? <p role="status">{t("chat.imageLoading")}</p> : null}
      <img src={src} alt={file.fileName} width={file.width} height={file.height} />
    </div>
  );
}
