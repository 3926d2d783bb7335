import { messageApi } from "../../../lib/api";
import { hostInvoke, isDesktopHost } from "../../../lib/bridge";
import { translate } from "../../../lib/i18n";
import type { MessageAttachment } from "../../../lib/records";
import { toast } from "../../../lib/stores/useToastStore";

/**
 * Saves an attachment through a fresh access URL: inside the host to a place the user picks
 * (a cancelled dialog is not an error), in a browser as the browser's own download.
 */
export async function downloadAttachment(channelId: string, messageId: string, file: MessageAttachment): Promise<void> {
  try {
    const { url } = await messageApi.getAttachmentAccessUrl(channelId, messageId, file.id);
    if (isDesktopHost()) {
      const saved = await hostInvoke<string | null>("download_attachment_to_path", { url, fileName: file.fileName });
      if (saved !== null) toast.success(translate("chat.fileSaved"));
      return;
    }
    const link = document.createElement("a");
    link.href = url;
    link.download = file.fileName;
    link.rel = "noopener noreferrer";
    link.target = "_blank";
    document.body.appendChild(link);
    link.click();
    link.remove();
    toast.success(translate("chat.downloadStarted"));
  } catch (error) {
    const own = error instanceof Error && error.message.trim() !== "" ? error.message : null;
    toast.error(own ?? translate("chat.fileSaveFailed"));
  }
}
