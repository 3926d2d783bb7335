import type { ReactNode } from "react";
import type { Translate } from "../../lib/i18n";
import { PersonAvatar, presenceLook } from "../../lib/ui/PersonAvatar";

export interface PersonCardProps {
  displayName: string;
  username: string;
  avatarUrl: string | null;
  status: unknown;
  /** Shown after the presence label, after " / ". */
  detail?: string;
  t: Translate;
  children?: ReactNode;
}

/** One person in the panel: picture, names, presence in its colour, and the actions that apply. */
export function PersonCard({ displayName, username, avatarUrl, status, detail, t, children }: PersonCardProps) {
  const look = presenceLook(status);
  return (
    <li className="social-person" aria-label={displayName}>
      <PersonAvatar name={displayName || username} avatarUrl={avatarUrl} />
      <div className="social-person-text">
        <strong className="social-person-name">{displayName || username}</strong>
        <span className="social-person-handle">@{username}</span>
        <span className="social-person-presence">
          <span style={{ color: look.colour }}>{t(look.labelKey)}</span>
          {detail && <span className="muted"> / {detail}</span>}
        </span>
      </div>
      {children && <div className="social-person-actions">{children}</div>}
    </li>
  );
}
