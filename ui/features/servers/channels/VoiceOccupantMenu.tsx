import { useEffect, useRef, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { useI18n } from "../../../lib/i18n";
import "../../../lib/ui/Menu.css";
import { MemberAudioControls } from "./MemberAudioControls";

const MENU_WIDTH = 232;
const MENU_HEIGHT = 320;
const EDGE = 12;

/** Where a menu opened at the pointer goes: at the pointer, but whole and 12 pixels inside the window. */
export function occupantMenuPlace(pointer: { x: number; y: number }, window: { width: number; height: number }) {
  return {
    left: Math.max(EDGE, Math.min(pointer.x, window.width - MENU_WIDTH - EDGE)),
    top: Math.max(EDGE, Math.min(pointer.y, window.height - MENU_HEIGHT - EDGE)),
  };
}

export interface VoiceOccupantMenuProps {
  serverId: string;
  userId: string;
  name: string;
  isSelf: boolean;
  pointer: { x: number; y: number };
  onOpenProfile: () => void;
  onClose: () => void;
}

/**
 * The right-click menu of a voice occupant who is a member: their profile, and for anyone but
 * the user how they sound here (volume and a mute only this user hears).
 */
export function VoiceOccupantMenu({ serverId, userId, name, isSelf, pointer, onOpenProfile, onClose }: VoiceOccupantMenuProps) {
  const { t } = useI18n();
  const ref = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  });

  useEffect(() => {
    const menu = ref.current;
    menu?.querySelector<HTMLElement>("[role^=menuitem]")?.focus();
    const close = () => closeRef.current();
    const outside = (target: EventTarget | null) => target instanceof Node && !menu?.contains(target);
    const onPress = (event: PointerEvent) => {
      if (outside(event.target)) close();
    };
    const onScroll = (event: Event) => {
      if (outside(event.target)) close();
    };
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", close);
    window.addEventListener("blur", close);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", close);
      window.removeEventListener("blur", close);
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    }
  };

  const place = occupantMenuPlace(pointer, { width: window.innerWidth, height: window.innerHeight });
  return createPortal(
    <div
      ref={ref}
      className="popup-menu voice-occupant-menu"
      role="menu"
      aria-label={name}
      style={{ position: "fixed", left: place.left, top: place.top, width: MENU_WIDTH }}
      onKeyDown={onKeyDown}
    >
      <button
        type="button"
        role="menuitem"
        className="popup-menu-item"
        onClick={() => {
          onClose();
          onOpenProfile();
        }}
      >
        {t("channelSidebar.voice.openProfile")}
      </button>
      {!isSelf && (
        <>
          <div className="popup-menu-separator" role="separator" />
          <MemberAudioControls serverId={serverId} userId={userId} name={name} />
        </>
      )}
    </div>,
    document.body,
  );
}
