import { useState } from "react";
import { useI18n } from "../lib/i18n";
import { useExternalLinkStore } from "../lib/stores/useExternalLinkStore";
import { toast } from "../lib/stores/useToastStore";
import { openInBrowser } from "../lib/links/externalLinks";
import { Dialog } from "../lib/ui/Dialog";
import "./ExternalLinkDialog.css";

/** Asks before a link takes the user out of the app. */
export function ExternalLinkDialog() {
  const { t } = useI18n();
  const link = useExternalLinkStore((s) => s.pendingLink);
  const clear = useExternalLinkStore((s) => s.clearPendingLink);
  const [opening, setOpening] = useState(false);

  if (!link) return null;

  const open = async () => {
    setOpening(true);
    try {
      await openInBrowser(link.url);
      clear();
    } catch (error) {
      console.warn("[app] opening an external link failed", error);
      toast.error(t("externalLink.error.openFailed"));
    } finally {
      setOpening(false);
    }
  };

  return (
    <Dialog
      kicker={t("externalLink.modal.kicker")}
      title={t("externalLink.modal.title")}
      body={t("externalLink.modal.body")}
      className="external-link-dialog"
      busy={opening}
      onClose={clear}
    >
      <div className="detail-card">
        <strong>{link.title ?? link.host ?? t("externalLink.modal.defaultTitle")}</strong>
        {link.host && <span className="external-link-host">{link.host}</span>}
        <code className="external-link-url">{link.url}</code>
      </div>
      <div className="modal-actions">
        <button type="button" className="button is-quiet" onClick={clear} data-autofocus>
          {t("common.cancel")}
        </button>
        <button type="button" className="button is-primary" onClick={() => void open()} disabled={opening}>
          {opening ? t("externalLink.modal.opening") : t("externalLink.modal.open")}
        </button>
      </div>
    </Dialog>
  );
}
