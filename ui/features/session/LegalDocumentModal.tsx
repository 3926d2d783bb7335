import { useEffect } from "react";
import { formatDate, useI18n } from "../../lib/i18n";
import type { LegalDocument } from "../../lib/records";

interface Props {
  document: LegalDocument;
  onClose(): void;
}

export function LegalDocumentModal({ document: doc, onClose }: Props) {
  const { t } = useI18n();

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    <div className="sign-in-modal-backdrop" onClick={onClose} data-testid="legal-backdrop">
      <div
        className="sign-in-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby="legal-document-title"
        onClick={(event) => event.stopPropagation()}
      >
        <span className="sign-in-pill">{doc.eyebrow}</span>
        <h2 id="legal-document-title">{doc.title}</h2>
        <p>{doc.summary}</p>
        <small>{t("login.legal.version", { value: formatDate(doc.updatedAt) })}</small>
        <div className="sign-in-modal-sections">
          {(doc.sections ?? []).map((section, i) => (
            <article key={i} className="sign-in-modal-section">
              <h3>{section.title}</h3>
              {(section.paragraphs ?? []).map((paragraph, j) => (
                <p key={j}>{paragraph}</p>
              ))}
              {(section.bullets ?? []).length > 0 && (
                <ul>
                  {(section.bullets ?? []).map((bullet, j) => (
                    <li key={j}>{bullet}</li>
                  ))}
                </ul>
              )}
            </article>
          ))}
        </div>
        <button type="button" className="sign-in-submit" onClick={onClose} autoFocus>
          {t("common.close")}
        </button>
      </div>
    </div>
  );
}
