import { useI18n } from "../../../lib/i18n";
import { fileSizeText } from "../../../lib/ui/messages";
import type { PendingAttachment } from "./pendingList";
import "./pendingAttachments.css";

export interface PendingAttachmentListProps {
  items: readonly PendingAttachment[];
  sending: boolean;
  onRemove: (id: string) => void;
  onRetry: () => void;
}

/** The files waiting for the next message: preview, name, size and state, and a remove button. */
export function PendingAttachmentList({ items, sending, onRemove, onRetry }: PendingAttachmentListProps) {
  const { t } = useI18n();
  if (items.length === 0) return null;
  return (
    <ul className="composer-attachments" aria-label={t("chat.attachments")}>
      {items.map((item) => {
        const name = item.file.name;
        const isImage = item.file.type.startsWith("image/");
        let state = "";
        if (item.status === "uploading") state = ` - ${t("chat.attachment.uploading")}`;
        else if (item.status === "uploaded") state = ` - ${t("chat.attachment.ready")}`;
        else if (item.status === "error" && item.error) state = ` - ${item.error}`;
        return (
          <li key={item.id} className={item.status === "error" ? "composer-attachment is-error" : "composer-attachment"}>
            {item.previewUrl ? (
              <img className="composer-attachment-preview" src={item.previewUrl} alt="" />
            ) : (
              <span className="composer-attachment-icon" aria-hidden="true">
                {isImage ? "🖼" : "📄"}
              </span>
            )}
            <span className="composer-attachment-text">
              <span className="composer-attachment-name" title={name}>
                {name}
              </span>
              <span className="composer-attachment-meta">
                {fileSizeText(item.file.size)}
                {state}
              </span>
              {item.status === "uploading" && item.progress !== null && (
                <progress className="composer-attachment-progress" max={1} value={item.progress} aria-label={name} />
              )}
            </span>
            {item.status === "error" && (
              <button type="button" className="composer-attachment-retry" disabled={sending} onClick={onRetry}>
                {t("common.retry")}
              </button>
            )}
            <button
              type="button"
              className="composer-attachment-remove"
              aria-label={t("chat.removeAttachment")}
              title={t("chat.removeAttachment")}
              disabled={sending}
              onClick={() => onRemove(item.id)}
            >
              ×
            </button>
          </li>
        );
      })}
    </ul>
  );
}
