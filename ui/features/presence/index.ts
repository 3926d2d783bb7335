export { setPresence } from "./presence";
export { PresenceControl } from "./PresenceControl";
