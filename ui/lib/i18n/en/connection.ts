import type { connection as source } from "../tr/connection";
import type { Translation } from "../types";

export const connection: Translation<typeof source> = {
  "connection.reconnectingTitle": "Reconnecting",
  "connection.reconnectingBody": "The realtime connection is being restored. New messages will arrive shortly.",
  "connection.disconnectedTitle": "Connection lost",
  "connection.disconnectedBody": "Live updates have stopped. You can try to reconnect.",
  "connection.reconnect": "Reconnect",
  "connection.connecting": "Connecting...",
};
