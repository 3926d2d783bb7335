import { HubConnectionBuilder, HubConnectionState, LogLevel } from "@microsoft/signalr";

/** The part of a hub connection this module uses; the library's connection fits it as is. */
export interface HubLink {
  readonly state: HubConnectionState;
  start(): Promise<void>;
  stop(): Promise<void>;
  invoke(method: string, ...args: unknown[]): Promise<unknown>;
  on(event: string, handler: (...args: unknown[]) => void): void;
  onreconnecting(callback: (error?: Error) => void): void;
  onreconnected(callback: (connectionId?: string) => void): void;
  onclose(callback: (error?: Error) => void): void;
}

export interface HubLinkOptions {
  url: string;
  accessTokenFactory: () => Promise<string>;
}

export type HubLinkFactory = (options: HubLinkOptions) => HubLink;

/** Waits before the first to the fifth reconnect attempt; after the fifth failure the link closes. */
export const RECONNECT_DELAYS_MS = [0, 1000, 3000, 5000, 10000];

/**
 * The real link: JSON hub protocol over the transport negotiation picks, the library's
 * keep-alive (15 s out, 30 s silence is a loss) and warnings-only logging.
 */
export const signalRLinkFactory: HubLinkFactory = ({ url, accessTokenFactory }) =>
  new HubConnectionBuilder()
    .withUrl(url, { accessTokenFactory })
    .withAutomaticReconnect(RECONNECT_DELAYS_MS)
    .configureLogging(LogLevel.Warning)
    .build();

export { HubConnectionState };
