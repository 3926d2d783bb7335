import { useEffect, useState } from "react";
import { messageApi } from "../../../lib/api";
import type { MessageAttachment } from "../../../lib/records";

/**
 * The address to show a stored file from: the record's own URL first, then a fresh access URL
 * once the service gives one. A failed request keeps the record's URL, silently.
 */
export function useAccessUrl(channelId: string, messageId: string, file: MessageAttachment) {
  const [url, setUrl] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    setLoading(true);
    messageApi
      .getAttachmentAccessUrl(channelId, messageId, file.id)
      .then((answer) => {
        if (live && typeof answer.url === "string") setUrl(answer.url);
      })
      .catch(() => {})
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [channelId, messageId, file.id]);
  return { src: url ?? file.url, fresh: url !== null, loading };
}
