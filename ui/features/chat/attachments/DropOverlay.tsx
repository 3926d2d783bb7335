import "./attachments.css";
import { useI18n } from "../../../lib/i18n";

export function DropOverlay() {
  const { t } = useI18n();
  return (
    <div className="chat-drop-overlay" data-testid="chat-drop-overlay">
      <div className="chat-drop-card">
        <h3>{t("chat.drop.title")}</h3>
        <p>{t("chat.drop.body")}</p>
      </div>
    </div>
  );
}
