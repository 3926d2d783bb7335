import type { UserNote } from "../../lib/records";

export const NOTE_MAX_LENGTH = 512;

export interface NoteService {
  getNote(userId: string): Promise<UserNote>;
  saveNote(userId: string, content: string): Promise<UserNote>;
}

export interface NoteState {
  userId: string | null;
  /** What the text area shows. */
  text: string;
  /** What the service holds, as far as this view knows. */
  saved: string;
  loading: boolean;
  saving: boolean;
}

const contentOf = (note: UserNote | null | undefined) => (typeof note?.content === "string" ? note.content : "");

/**
 * The private note of one open view. At most one save runs; asking again while it runs waits
 * for it and then saves whatever the text has become since, so the last text typed is the one
 * kept. A save belongs to the person it started for: the view moving on to someone else (or
 * going away) does not stop it, and its answer is not written over the next person's note.
 */
export class NoteEditor {
  private state: NoteState = { userId: null, text: "", saved: "", loading: false, saving: false };
  private readonly listeners = new Set<() => void>();
  private running: Promise<void> | null = null;
  private inFlight: { text: string } | null = null;
  // Each open takes a new number; a load answering for an older one is dropped.
  private openCount = 0;

  constructor(
    private readonly service: NoteService,
    private readonly onSaveFailed: (error: unknown) => void,
  ) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getState = (): NoteState => this.state;

  private update(patch: Partial<NoteState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  /**
   * Shows the note of `userId` (null: no one). Text typed for the person shown before and not
   * yet saved is saved for them after any save still running; the new note is read meanwhile.
   */
  open(userId: string | null): Promise<void> {
    if (userId === this.state.userId) return Promise.resolve();
    this.saveForLeavingPerson();
    const mine = ++this.openCount;
    this.update({ userId, text: "", saved: "", loading: userId !== null, saving: false });
    if (userId === null) return Promise.resolve();
    return this.service.getNote(userId).then(
      (note) => {
        if (mine !== this.openCount) return;
        const content = contentOf(note);
        this.update({ text: content, saved: content, loading: false });
      },
      (error: unknown) => {
        if (mine !== this.openCount) return;
        console.warn("[profiles] the note could not be read", error);
        this.update({ loading: false });
      },
    );
  }

  private saveForLeavingPerson(): void {
    const { userId, text, saved, loading } = this.state;
    if (userId === null || loading) return;
    const sent = this.inFlight ? this.inFlight.text : saved;
    if (text === sent) return;
    const after = this.running ?? Promise.resolve();
    void after.then(() =>
      this.service.saveNote(userId, text.trim()).then(
        () => undefined,
        (error: unknown) => this.onSaveFailed(error),
      ),
    );
  }

  setText(text: string): void {
    const limited = Array.from(text).length > NOTE_MAX_LENGTH ? Array.from(text).slice(0, NOTE_MAX_LENGTH).join("") : text;
    if (limited !== this.state.text) this.update({ text: limited });
  }

  /** Saves the text when it differs from the saved note; resolves once nothing is left to save. */
  save(): Promise<void> {
    if (this.running) return this.running.then(() => this.save());
    const { userId, text, saved, loading } = this.state;
    if (userId === null || loading || text === saved) return Promise.resolve();
    const opened = this.openCount;
    const stillShown = () => opened === this.openCount;
    this.inFlight = { text };
    this.update({ saving: true });
    const run = this.service.saveNote(userId, text.trim()).then(
      (note) => {
        if (!stillShown()) return;
        const content = contentOf(note);
        // Text typed while the save ran is newer than the answer and stays in the editor.
        this.update(this.state.text === text ? { text: content, saved: content } : { saved: content });
      },
      (error: unknown) => {
        this.onSaveFailed(error);
        if (!stillShown()) return;
        if (this.state.text === text) this.update({ text: this.state.saved });
      },
    );
    this.running = run.finally(() => {
      this.running = null;
      this.inFlight = null;
      if (stillShown()) this.update({ saving: false });
    });
    return this.running;
  }
}
