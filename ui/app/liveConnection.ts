import { restartSignalR, startSignalR, stopSignalR } from "../lib/realtime";

/** The workspace's live-update connection, handed to the root view so tests can give their own. */
export interface LiveConnection {
  start(): Promise<void>;
  stop(): Promise<void>;
  restart(): Promise<void>;
}

export const hubConnection: LiveConnection = { start: startSignalR, stop: stopSignalR, restart: restartSignalR };
