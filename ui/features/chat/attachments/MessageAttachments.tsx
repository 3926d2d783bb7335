import { useState } from "react";
import { isDesktopHost } from "../../../lib/bridge";
import type { Translate } from "../../../lib/i18n";
import type { ChannelMessage, MessageAttachment } from "../../../lib/records";
import { lazyView } from "../../../lib/ui/lazyView";
import { fileSizeText } from "../../../lib/ui/messages";
import { thumbnailSize } from "./thumbnailSize";
import { useAccessUrl } from "./useAccessUrl";
import "./messageAttachments.css";

const ImagePreviewDialog = lazyView(() => import("./ImagePreviewDialog").then((m) => m.ImagePreviewDialog), { frame: "dialog" });

interface Props {
  message: ChannelMessage;
  t: Translate;
}

/** The files of a message row: pictures as thumbnails that open the preview, others with a save button. */
export function MessageAttachments({ message, t }: Props) {
  const [previewing, setPreviewing] = useState<string | null>(null);
  const pictures = message.attachments.filter((file) => file.isImage);
  return (
    <>
      <ul className="message-attachments" aria-label={t("chat.attachmentsAria")}>
        {message.attachments.map((file) => (
          <li key={file.id}>
            {file.isImage ? (
              <Thumbnail message={message} file={file} t={t} onOpen={() => setPreviewing(file.id)} />
            ) : (
              <FileRow message={message} file={file} t={t} />
            )}
          </li>
        ))}
      </ul>
      {previewing !== null && (
        <ImagePreviewDialog
          channelId={message.channelId}
          messageId={message.id}
          pictures={pictures}
          startId={previewing}
          onClose={() => setPreviewing(null)}
        />
      )}
    </>
  );
}

function Thumbnail({ message, file, t, onOpen }: { message: ChannelMessage; file: MessageAttachment; t: Translate; onOpen: () => void }) {
  const { src, fresh } = useAccessUrl(message.channelId, message.id, file);
  const [loaded, setLoaded] = useState(false);
  const box = thumbnailSize(file.width, file.height);
  return (
    <button
      type="button"
      className="message-attachment is-image is-previewable"
      aria-label={t("chat.imagePreviewButtonAria", { fileName: file.fileName })}
      onClick={onOpen}
    >
      <span className="message-attachment-thumb" style={{ width: box.width, height: box.height }}>
        {/* Hidden until it has loaded: the stored URL alone may not be readable yet. */}
        <img
          src={src}
          alt=""
          loading="lazy"
          width={box.width}
          height={box.height}
          className={loaded ? "is-loaded" : undefined}
          onLoad={() => setLoaded(true)}
          data-fresh={fresh ? "true" : undefined}
        />
      </span>
      <span className="message-attachment-name">{file.fileName}</span>
      <span className="message-attachment-size">{fileSizeText(file.sizeBytes)}</span>
    </button>
  );
}

export function SaveButton({ message, file, t }: { message: ChannelMessage; file: MessageAttachment; t: Translate }) {
  const [saving, setSaving] = useState(false);
  const save = async () => {
    setSaving(true);
    const { downloadAttachment } = await import("./downloadAttachment");
    await downloadAttachment(message.channelId, message.id, file);
    setSaving(false);
  };
  return (
    <button type="button" className="message-attachment-save" disabled={saving} onClick={() => void save()}>
      {saving ? t("chat.savingFile") : isDesktopHost() ? t("common.save") : t("common.download")}
    </button>
  );
}

function FileRow({ message, file, t }: { message: ChannelMessage; file: MessageAttachment; t: Translate }) {
  return (
    <div className="message-attachment is-file">
      <span className="message-attachment-icon" aria-hidden="true">
        📄
      </span>
      <span className="message-attachment-text">
        <span className="message-attachment-name" title={file.fileName}>
          {file.fileName}
        </span>
        <span className="message-attachment-size">{fileSizeText(file.sizeBytes)}</span>
      </span>
      <SaveButton message={message} file={file} t={t} />
    </div>
  );
}
