import { presenceForDisplay, type PresenceStatus } from "../records";
import type { TextKey } from "../i18n";
import "./PersonAvatar.css";

export interface PresenceLook {
  value: PresenceStatus;
  labelKey: TextKey;
  colour: string;
}

const LOOKS: Record<PresenceStatus, PresenceLook> = {
  online: { value: "online", labelKey: "presence.online", colour: "#7bd3ff" },
  idle: { value: "idle", labelKey: "presence.idle", colour: "#f6c760" },
  dnd: { value: "dnd", labelKey: "presence.dnd", colour: "#ff8f8f" },
  offline: { value: "offline", labelKey: "presence.offline", colour: "#8e97ab" },
};

/** Label and colour of a presence value; a value that is not one of the four shows as offline. */
export function presenceLook(value: unknown): PresenceLook {
  return LOOKS[presenceForDisplay(value)];
}

/** The first letter of the first name that is not blank, upper-cased; "?" when there is none. */
export function initialOf(...names: (string | null | undefined)[]): string {
  for (const name of names) {
    const first = Array.from(name?.trim() ?? "")[0];
    if (first) return first.toLocaleUpperCase();
  }
  return "?";
}

export interface PersonAvatarProps {
  name: string;
  avatarUrl?: string | null;
  /** Draws the presence dot in the corner when given. */
  status?: unknown;
  size?: number;
}

/** A person's picture, or the first letter of their name, with an optional presence dot. */
export function PersonAvatar({ name, avatarUrl, status, size = 36 }: PersonAvatarProps) {
  const look = status === undefined ? null : presenceLook(status);
  return (
    <span className="person-avatar" style={{ width: size, height: size, fontSize: Math.round(size * 0.42) }} aria-hidden="true">
      {avatarUrl ? <img src={avatarUrl} alt="" draggable={false} /> : <span>{initialOf(name)}</span>}
      {look && <span className="person-avatar-dot" style={{ background: look.colour }} />}
    </span>
  );
}
