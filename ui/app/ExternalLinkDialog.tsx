import { useEffect, useRef, useState } from "react";
import { useI18n } from "../lib/i18n";
import { useExternalLinkStore } from "../lib/stores/useExternalLinkStore";
import { toast } from "../lib/stores/useToastStore";
import { openInBrowser } from "../lib/links/externalLinks";

/** Asks before a link takes the user out of the app. */
export function ExternalLinkDialog() {
  const { t } = useI18n();
  const link = useExternalLinkStore((s) => s.pendingLink);
  const clear = useExternalLinkStore((s) => s.clearPendingLink);
  const [opening, setOpening] = useState(false);
  const cancelRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!link) return;
    cancelRef.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !opening) clear();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [link, opening, clear]);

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
    <div
      className="modal-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget && !opening) clear();
      }}
    >
      <div className="modal external-link-dialog" role="dialog" aria-modal="true" aria-labelledby="external-link-title">
        <p className="kicker">{t("externalLink.modal.kicker")}</p>
        <h2 id="external-link-title">{t("externalLink.modal.title")}</h2>
        <p className="modal-body">{t("externalLink.modal.body")}</p>
        <div className="detail-card">
          <strong>{link.title ?? link.host ?? t("externalLink.modal.defaultTitle")}</strong>
          {link.host && <span className="external-link-host">{link.host}</span>}
          <code className="external-link-url">{link.url}</code>
        </div>
        <div className="modal-actions">
          <button ref={cancelRef} type="button" className="button is-quiet" onClick={clear}>
            {t("common.cancel")}
          </button>
          <button type="button" className="button is-primary" onClick={() => void open()} disabled={opening}>
            {opening ? t("externalLink.modal.opening") : t("externalLink.modal.open")}
          </button>
        </div>
      </div>
    </div>
  );
}
