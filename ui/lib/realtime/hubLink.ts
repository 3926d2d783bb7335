import type { HubConnection } from "@microsoft/signalr";

/** A hub connection's states, as the hub library names them. */
export const HubConnectionState = {
  Disconnected: "Disconnected",
  Connecting: "Connecting",
  Connected: "Connected",
  Disconnecting: "Disconnecting",
  Reconnecting: "Reconnecting",
} as const;
export type HubConnectionState = (typeof HubConnectionState)[keyof typeof HubConnectionState];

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
 * keep-alive (15 s out, 30 s silence is a loss) and warnings-only logging. The library is
 * not needed to draw the first screen, so it is fetched when the link first starts; the
 * handlers given before that are handed to the connection once it is built.
 */
class LibraryLink implements HubLink {
  private connection: HubConnection | null = null;
  private starting = false;
  private stoppedWhileStarting = false;
  private readonly setup: ((connection: HubConnection) => void)[] = [];

  constructor(private readonly options: HubLinkOptions) {}

  get state(): HubConnectionState {
    if (this.connection) return this.connection.state as HubConnectionState;
    return this.starting ? HubConnectionState.Connecting : HubConnectionState.Disconnected;
  }

  async start(): Promise<void> {
    if (!this.connection) {
      this.starting = true;
      this.stoppedWhileStarting = false;
      try {
        const { HubConnectionBuilder, LogLevel } = await import("./hubLibrary");
        const connection = new HubConnectionBuilder()
          .withUrl(this.options.url, { accessTokenFactory: this.options.accessTokenFactory })
          .withAutomaticReconnect(RECONNECT_DELAYS_MS)
          .configureLogging(LogLevel.Warning)
          .build();
        for (const apply of this.setup) apply(connection);
        this.connection = connection;
      } finally {
        this.starting = false;
      }
      // Like the library's own connection: a stop during the start makes the start fail.
      if (this.stoppedWhileStarting) throw new Error("the hub connection was stopped before it started");
    }
    await this.connection.start();
  }

  async stop(): Promise<void> {
    if (this.starting) this.stoppedWhileStarting = true;
    await this.connection?.stop();
  }

  invoke(method: string, ...args: unknown[]): Promise<unknown> {
    if (!this.connection) return Promise.reject(new Error(`${method}: the hub connection has not started`));
    return this.connection.invoke(method, ...args);
  }

  private whenBuilt(apply: (connection: HubConnection) => void): void {
    if (this.connection) apply(this.connection);
    else this.setup.push(apply);
  }

  on(event: string, handler: (...args: unknown[]) => void): void {
    this.whenBuilt((c) => c.on(event, handler));
  }
  onreconnecting(callback: (error?: Error) => void): void {
    this.whenBuilt((c) => c.onreconnecting(callback));
  }
  onreconnected(callback: (connectionId?: string) => void): void {
    this.whenBuilt((c) => c.onreconnected(callback));
  }
  onclose(callback: (error?: Error) => void): void {
    this.whenBuilt((c) => c.onclose(callback));
  }
}

export const signalRLinkFactory: HubLinkFactory = (options) => new LibraryLink(options);
