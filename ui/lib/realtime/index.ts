import { installRealtimeControl } from "../api/realtimeControl";
import { installDevHook } from "./devHook";
import { restartSignalR, stopSignalR } from "./hub";

export {
  joinChannel,
  joinConversation,
  joinServer,
  leaveChannel,
  leaveConversation,
  leaveServer,
  onResumed,
  restartSignalR,
  sendConversationTyping,
  sendTyping,
  startSignalR,
  stopSignalR,
} from "./hub";
export { installVoiceLink, onNotificationArrival, onServerStructureChange, type VoiceLink } from "./integrations";
export { RECONNECT_DELAYS_MS } from "./hubLink";

// Sign-out and token renewal reach the hub through the session's control hook.
installRealtimeControl({ stop: stopSignalR, restart: restartSignalR });
installDevHook();
