import { useCallback, useState } from "react";
import { useI18n } from "../../lib/i18n";
import { IncomingRequests, OutgoingRequests } from "./RequestLists";
import { createKeyedRunner, runRequestAction, type RequestAction } from "./requestActions";
import { SelectedPersonSection } from "./SelectedPersonSection";
import { UserSearch, type OpenDirect } from "./UserSearch";
import "./socialPanel.css";

export interface SocialPanelProps {
  /** Starts the group creation dialog. */
  onCreateGroup: () => void;
  onOpenDirect: OpenDirect;
}

/**
 * The right-hand column of the friends workspace: groups, safety notes, finding people, the
 * open requests and the person the centre shows.
 */
export function SocialPanel({ onCreateGroup, onOpenDirect }: SocialPanelProps) {
  const { t } = useI18n();
  const [busy, setBusy] = useState<ReadonlySet<string>>(() => new Set());
  const [runner] = useState(() => createKeyedRunner(setBusy));
  const act = useCallback((action: RequestAction) => void runRequestAction(runner, action), [runner]);

  return (
    <div className="social-panel">
      <header className="social-header">
        <p className="kicker">{t("social.conversationPanel.kicker")}</p>
        <h2>{t("social.conversationPanel.title")}</h2>
        <p className="muted">{t("social.conversationPanel.subtitle")}</p>
      </header>

      <section className="social-section" aria-label={t("social.conversationPanel.newGroupTitle")}>
        <p className="kicker">{t("social.conversationPanel.quickActionKicker")}</p>
        <div className="social-selected-head">
          <h3>{t("social.conversationPanel.newGroupTitle")}</h3>
          <button type="button" className="button is-small" onClick={onCreateGroup}>
            {t("social.actions.createGroup")}
          </button>
        </div>
        <p className="social-hint">{t("social.conversationPanel.newGroupBody")}</p>
      </section>

      <section className="social-section" aria-label={t("social.conversationPanel.safetyTitle")}>
        <p className="kicker">{t("social.conversationPanel.safetyKicker")}</p>
        <h3>{t("social.conversationPanel.safetyTitle")}</h3>
        <dl className="social-notes">
          <dt>{t("social.conversationPanel.safetyPrivacyLabel")}</dt>
          <dd>{t("social.conversationPanel.safetyPrivacyBody")}</dd>
          <dt>{t("social.conversationPanel.safetyModerationLabel")}</dt>
          <dd>{t("social.conversationPanel.safetyModerationBody")}</dd>
        </dl>
      </section>

      <section className="social-section" aria-label={t("social.conversationPanel.findUserTitle")}>
        <p className="kicker">{t("social.conversationPanel.findUserKicker")}</p>
        <h3>{t("social.conversationPanel.findUserTitle")}</h3>
        <UserSearch busy={busy} act={act} onOpenDirect={onOpenDirect} t={t} />
      </section>

      <IncomingRequests busy={busy} act={act} t={t} />
      <OutgoingRequests busy={busy} act={act} t={t} />
      <SelectedPersonSection busy={busy} act={act} t={t} />
    </div>
  );
}
