import { formatDate, useI18n } from "../../lib/i18n";
import type { LegalDocument } from "../../lib/records";

interface Props {
  documents: LegalDocument[];
  loading: boolean;
  error: string;
  acceptedVersions: Record<string, string>;
  onTick(doc: LegalDocument, ticked: boolean): void;
  onOpen(slug: string): void;
}

export function LegalAgreements({ documents, loading, error, acceptedVersions, onTick, onOpen }: Props) {
  const { t } = useI18n();
  return (
    <fieldset className="sign-in-legal">
      <legend>{t("login.legal.title")}</legend>
      <p className="sign-in-legal-subtitle">{t("login.legal.subtitle")}</p>
      {loading ? (
        <p className="sign-in-legal-loading" role="status">
          {t("login.legal.loading")}
        </p>
      ) : (
        <ul className="sign-in-legal-list">
          {documents.map((doc) => (
            <li key={doc.slug} className="sign-in-legal-row">
              <label>
                <input
                  type="checkbox"
                  checked={acceptedVersions[doc.slug] === doc.version}
                  onChange={(e) => onTick(doc, e.target.checked)}
                />
                <span className="sign-in-legal-text">
                  <strong>{doc.title}</strong>
                  <span>{doc.summary}</span>
                  <small>{t("login.legal.version", { value: formatDate(doc.updatedAt) })}</small>
                </span>
              </label>
              <button type="button" className="sign-in-link" onClick={() => onOpen(doc.slug)} aria-label={`${t("login.legal.open")}: ${doc.title}`}>
                {t("login.legal.open")}
              </button>
            </li>
          ))}
        </ul>
      )}
      {error && (
        <p className="sign-in-error" role="alert">
          {error}
        </p>
      )}
    </fieldset>
  );
}
