// A stand-in for the hub library's connection in unit tests: the real client needs a live
// service, which unit tests do not start (the protocol and end-to-end tests use the real one).
import { HubConnectionState } from "./hubLink";
import type { HubLink, HubLinkFactory } from "./hubLink";

export class FakeLink implements HubLink {
  state: HubConnectionState = HubConnectionState.Disconnected;
  readonly invocations: string[] = [];
  /** Failures for the next start() calls, in order (shared by the factory's links). */
  constructor(private readonly startFailures: Error[] = []) {}
  /** Methods whose invocation fails. */
  readonly refuse = new Set<string>();
  private readonly handlers = new Map<string, (...args: unknown[]) => void>();
  private reconnecting: ((error?: Error) => void)[] = [];
  private reconnected: ((id?: string) => void)[] = [];
  private closed: ((error?: Error) => void)[] = [];

  async start(): Promise<void> {
    this.state = HubConnectionState.Connecting;
    const failure = this.startFailures.shift();
    if (failure) {
      this.state = HubConnectionState.Disconnected;
      throw failure;
    }
    this.state = HubConnectionState.Connected;
  }

  async stop(): Promise<void> {
    if (this.state === HubConnectionState.Disconnected) return;
    this.state = HubConnectionState.Disconnected;
    for (const callback of this.closed) callback();
  }

  async invoke(method: string, ...args: unknown[]): Promise<unknown> {
    this.invocations.push(args.length ? `${method} ${args.join(",")}` : method);
    if (this.state !== HubConnectionState.Connected) throw new Error("not connected");
    if (this.refuse.has(method)) throw new Error(`${method} refused`);
    return null;
  }

  on(event: string, handler: (...args: unknown[]) => void): void {
    this.handlers.set(event, handler);
  }
  onreconnecting(callback: (error?: Error) => void): void {
    this.reconnecting.push(callback);
  }
  onreconnected(callback: (id?: string) => void): void {
    this.reconnected.push(callback);
  }
  onclose(callback: (error?: Error) => void): void {
    this.closed.push(callback);
  }

  // What the service or the network does:
  emit(event: string, payload: unknown): void {
    const handler = this.handlers.get(event);
    if (!handler) throw new Error(`no handler for ${event}`);
    handler(payload);
  }
  events(): string[] {
    return [...this.handlers.keys()];
  }
  loseConnection(): void {
    this.state = HubConnectionState.Reconnecting;
    for (const callback of this.reconnecting) callback(new Error("connection lost"));
  }
  regain(): void {
    this.state = HubConnectionState.Connected;
    for (const callback of this.reconnected) callback("again");
  }
  giveUp(): void {
    this.state = HubConnectionState.Disconnected;
    for (const callback of this.closed) callback(new Error("retries exhausted"));
  }
}

/** A factory that hands out fresh fake links and keeps them for inspection. */
export function fakeLinkFactory(): {
  factory: HubLinkFactory;
  links: FakeLink[];
  startFailures: Error[];
  latest(): FakeLink;
} {
  const links: FakeLink[] = [];
  const startFailures: Error[] = [];
  return {
    links,
    startFailures,
    factory: () => {
      const link = new FakeLink(startFailures);
      links.push(link);
      return link;
    },
    latest: () => {
      const link = links[links.length - 1];
      if (!link) throw new Error("no link was built");
      return link;
    },
  };
}
