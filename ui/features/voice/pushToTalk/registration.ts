import { hostInvoke, hostListen, isDesktopHost, type Unlisten } from "../../../lib/bridge";
import { translate } from "../../../lib/i18n";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { pressMatches, releaseMatches } from "./shortcut";

export const PUSH_TO_TALK_EVENT = "quorvel://push-to-talk";

interface HostKeyAnswer {
  registered?: unknown;
  reason?: unknown;
}

interface HostKeyEvent {
  shortcut?: unknown;
  state?: unknown;
}

/** Whether the push-to-talk key is held, as the voice service takes it. */
export type HeldHandler = (held: boolean) => void;

/**
 * Keeps the push-to-talk key in step with the settings while the user is signed in. In the
 * desktop window the host grabs the key for the whole desktop and opens the microphone itself
 * on a press; this only hears about it. Where no global key is possible (a browser, a desktop
 * that offers no key grabs) the key works while the page has focus. Returns the stop.
 */
export function startPushToTalk(setHeld: HeldHandler): () => void {
  const settings = () => useSettingsStore.getState();
  let registered: string | null = null;
  let held = false;
  let stopped = false;
  let running: Promise<void> | null = null;
  let again = false;
  let unlistenHost: Unlisten | null = null;
  let focusKeys = false;

  const hold = (value: boolean) => {
    if (held === value) return;
    held = value;
    setHeld(value);
  };

  // The page's own keys: in a browser, and in a window whose desktop grabs nothing.
  const onKeyDown = (event: KeyboardEvent) => {
    if (!focusKeys || settings().voiceActivationMode !== "push-to-talk" || event.repeat) return;
    if (pressMatches(event, settings().pushToTalkShortcut)) hold(true);
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (focusKeys && held && releaseMatches(event.key, settings().pushToTalkShortcut)) hold(false);
  };
  const onBlur = () => {
    if (focusKeys) hold(false);
  };
  window.addEventListener("keydown", onKeyDown, true);
  window.addEventListener("keyup", onKeyUp, true);
  window.addEventListener("blur", onBlur);

  const letGo = async () => {
    hold(false);
    if (registered === null) return;
    registered = null;
    try {
      await hostInvoke("voice_set_push_to_talk_key", { shortcut: null });
    } catch (error) {
      console.warn("[push-to-talk] letting the key go failed", error);
    }
  };

  const reconcileOnce = async () => {
    const { voiceActivationMode, pushToTalkShortcut, setPushToTalkRegistrationState } = settings();
    const shortcut = pushToTalkShortcut.trim();
    if (!isDesktopHost()) {
      focusKeys = voiceActivationMode === "push-to-talk" && shortcut !== "";
      if (!focusKeys) hold(false);
      setPushToTalkRegistrationState("unsupported", translate("pushToTalk.desktopOnly"));
      return;
    }
    if (voiceActivationMode !== "push-to-talk") {
      focusKeys = false;
      await letGo();
      setPushToTalkRegistrationState("idle");
      return;
    }
    if (shortcut === "") {
      focusKeys = false;
      await letGo();
      setPushToTalkRegistrationState("error", translate("pushToTalk.shortcutRequired"));
      return;
    }
    if (shortcut === registered) {
      setPushToTalkRegistrationState("registered");
      return;
    }
    hold(false);
    try {
      const answer = await hostInvoke<HostKeyAnswer>("voice_set_push_to_talk_key", { shortcut });
      if (answer?.registered === true) {
        registered = shortcut;
        focusKeys = false;
        setPushToTalkRegistrationState("registered");
      } else {
        // This desktop lets no application take a key for itself (Wayland without X11): the
        // key works while the window has focus. The text table has no sentence of its own for
        // this yet, so the registration failure is shown.
        registered = null;
        focusKeys = true;
        setPushToTalkRegistrationState("unsupported", translate("pushToTalk.registerFailed"));
      }
    } catch (error) {
      console.warn("[push-to-talk] the shortcut could not be registered", error);
      registered = null;
      focusKeys = false;
      hold(false);
      setPushToTalkRegistrationState("error", translate("pushToTalk.registerFailed"));
    }
  };

  // One reconcile at a time; a change during a run makes it run once more.
  const reconcile = () => {
    if (stopped) return;
    if (running) {
      again = true;
      return;
    }
    running = (async () => {
      do {
        again = false;
        await reconcileOnce();
      } while (again && !stopped);
    })().finally(() => {
      running = null;
    });
  };

  if (isDesktopHost()) {
    void hostListen<HostKeyEvent>(PUSH_TO_TALK_EVENT, (event) => {
      if (stopped || registered === null || event?.shortcut !== registered) return;
      hold(event.state === "Pressed");
    }).then((unlisten) => {
      if (stopped) unlisten();
      else unlistenHost = unlisten;
    });
  }
  const unsubscribe = useSettingsStore.subscribe((s, before) => {
    if (s.voiceActivationMode !== before.voiceActivationMode || s.pushToTalkShortcut !== before.pushToTalkShortcut) reconcile();
  });
  reconcile();

  return () => {
    stopped = true;
    unsubscribe();
    unlistenHost?.();
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("keyup", onKeyUp, true);
    window.removeEventListener("blur", onBlur);
    void (running ?? Promise.resolve()).then(letGo);
    settings().setPushToTalkRegistrationState("idle");
  };
}
