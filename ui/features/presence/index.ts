export { effectivePresence, PRESENCE_MENU, presenceDisplay, setPresence, type PresenceDisplay } from "./presence";
export { PresenceControl, PresenceDot, useOwnPresence } from "./PresenceControl";
export { useVoiceLocation } from "./useVoiceLocation";
