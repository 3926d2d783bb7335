import { useRef, useState } from "react";
import { useI18n } from "../../lib/i18n";
import { usePresenceStore } from "../../lib/stores/usePresenceStore";
import { useRealtimeStore } from "../../lib/stores/useRealtimeStore";
import { Menu } from "../../lib/ui/Menu";
import { presenceLook } from "../../lib/ui/PersonAvatar";
import { effectivePresence, PRESENCE_MENU, setPresence } from "./presence";
import { useVoiceLocation } from "./useVoiceLocation";
import "./presence.css";

/** The user's own effective presence, for the dot on the avatar and the dock. */
export function useOwnPresence() {
  const preference = usePresenceStore((s) => s.preference);
  const status = useRealtimeStore((s) => s.status);
  return presenceLook(effectivePresence(status, preference));
}

/** A presence dot in the value's colour, with its label as tooltip. */
export function PresenceDot({ value }: { value: unknown }) {
  const { t } = useI18n();
  const display = presenceLook(value);
  const label = t(display.labelKey);
  return <span className="presence-dot" style={{ background: display.colour }} title={label} role="img" aria-label={label} />;
}

/**
 * The user dock's presence button and menu. The button shows the effective presence (or the
 * voice room while in one, or the saving mark); the menu offers the four values with the
 * current preference marked.
 */
export function PresenceControl() {
  const { t } = useI18n();
  const own = useOwnPresence();
  const preference = usePresenceStore((s) => s.preference);
  const location = useVoiceLocation();
  const [open, setOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const button = useRef<HTMLButtonElement>(null);

  const choose = (value: (typeof PRESENCE_MENU)[number]["value"]) => {
    setOpen(false);
    setSaving(true);
    setPresence(value)
      .catch((error: unknown) => console.error("changing the presence failed", error))
      .finally(() => setSaving(false));
  };

  const label = saving ? "Kaydediliyor..." : (location ?? t(own.labelKey));
  return (
    <div className="presence-control">
      <button
        ref={button}
        type="button"
        className="presence-button"
        aria-haspopup="menu"
        aria-expanded={open}
        title={t(own.labelKey)}
        onClick={() => setOpen((was) => !was)}
      >
        <PresenceDot value={own.value} />
        <span className="presence-label">{label}</span>
      </button>
      {open && (
        <Menu
          className="presence-menu"
          label={t(own.labelKey)}
          anchor={button}
          onClose={() => setOpen(false)}
          entries={PRESENCE_MENU.map((item) => ({
            key: item.value,
            checked: preference === item.value,
            onSelect: () => choose(item.value),
            label: (
              <>
                <PresenceDot value={item.value} />
                {item.label}
              </>
            ),
          }))}
        />
      )}
    </div>
  );
}
