/** What the reporter needs to know about the view each time it is asked to report. */
export interface ReadView {
  /** Id of the newest loaded message, or null when the list is empty. */
  newestId: string | null;
  atBottom: boolean;
}

export interface ReadReporterIo {
  view(): ReadView;
  /** Reports the message as read; resolves with the last read id the service now holds. */
  post(messageId: string): Promise<string | null>;
}

/**
 * Reports the newest loaded message as read while the view sits at the bottom, one request
 * at a time. Messages that arrive while a request runs are folded into one follow-up request
 * for the newest of them, sent when the running one ends.
 *
 * The follow-up is sent only when something newer than the reported message is loaded by
 * then: a request that failed, or whose answer names another message, is not repeated on its
 * own (that would loop against a failing service); the next arrival or scroll to the bottom
 * tries again.
 */
export class ReadReporter {
  private inFlight: string | null = null;
  private lastRead: string | null = null;
  private stopped = false;

  constructor(private readonly io: ReadReporterIo) {}

  /** The last read id from elsewhere (the channel's read state). */
  setLastRead(messageId: string | null): void {
    this.lastRead = messageId;
  }

  get lastReadId(): string | null {
    return this.lastRead;
  }

  get inFlightId(): string | null {
    return this.inFlight;
  }

  /** Sends a report when one is due now. */
  poke(): void {
    if (this.stopped || this.inFlight !== null) return;
    const { newestId, atBottom } = this.io.view();
    if (newestId === null || !atBottom || newestId === this.lastRead) return;
    this.send(newestId);
  }

  /** The view is gone: a running request still ends, but nothing follows it. */
  stop(): void {
    this.stopped = true;
  }

  private send(messageId: string): void {
    this.inFlight = messageId;
    let settle: Promise<string | null>;
    try {
      settle = this.io.post(messageId);
    } catch (error) {
      settle = Promise.reject(error);
    }
    settle.then(
      (lastRead) => {
        // An answer without a last read id still confirms the report.
        this.lastRead = lastRead ?? messageId;
        this.finish(messageId);
      },
      () => this.finish(messageId),
    );
  }

  private finish(reported: string): void {
    this.inFlight = null;
    if (this.stopped) return;
    const { newestId } = this.io.view();
    if (newestId !== null && newestId !== reported) this.poke();
  }
}
