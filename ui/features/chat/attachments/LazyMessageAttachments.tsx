import { lazy, Suspense } from "react";
import type { Translate } from "../../../lib/i18n";
import type { ChannelMessage } from "../../../lib/records";
import { thumbnailSize } from "./thumbnailSize";

const MessageAttachments = lazy(() => import("./MessageAttachments").then((m) => ({ default: m.MessageAttachments })));

/**
 * A message's files, drawn by code loaded with the first message that has any. Until it
 * arrives, each picture's box is kept at its final size so the rows below stay where they are.
 */
export function LazyMessageAttachments({ message, t }: { message: ChannelMessage; t: Translate }) {
  const reserve = (
    <ul className="message-attachments" aria-label={t("chat.attachmentsAria")} aria-busy="true">
      {message.attachments.map((file) => {
        const box = file.isImage ? thumbnailSize(file.width, file.height) : null;
        return (
          <li key={file.id} style={box ? { width: box.width, height: box.height + 40 } : { height: 44 }}>
            <span className="message-attachment-reserve">{file.fileName}</span>
          </li>
        );
      })}
    </ul>
  );
  return (
    <Suspense fallback={reserve}>
      <MessageAttachments message={message} t={t} />
    </Suspense>
  );
}
