import { formatDate, useI18n } from "../../lib/i18n";
import type { LegalDocument } from "../../lib/records";
import { Dialog } from "../../lib/ui/Dialog";

interface Props {
  document: LegalDocument;
  onClose(): void;
}

export function LegalDocumentModal({ document: doc, onClose }: Props) {
  const { t } = useI18n();

  return (
    <Dialog kicker={<span className="sign-in-pill">{doc.eyebrow}</span>} title={doc.title} className="sign-in-modal" onClose={onClose} backdropTestId="legal-backdrop">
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
    <button type="button" className="sign-in-submit" onClick={onClose} data-autofocus>
      {t("common.close")}
    </button>
    </Dialog>
  );
}
