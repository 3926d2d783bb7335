import { describe, expect, it, vi } from "vitest";
import type { UserNote } from "../../lib/records";
import { NOTE_MAX_LENGTH, NoteEditor, type NoteService } from "./noteEditor";

interface Call {
  userId: string;
  content: string;
  answer(content?: string): Promise<void>;
  fail(): Promise<void>;
}

/** A note service whose answers the test gives by hand, one call at a time. */
function manualService(notes: Record<string, string | null> = {}) {
  const saves: Call[] = [];
  const settle = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
  const service: NoteService = {
    getNote: (userId) => Promise.resolve({ content: notes[userId] ?? null }),
    saveNote: (userId, content) =>
      new Promise<UserNote>((resolve, reject) => {
        saves.push({
          userId,
          content,
          answer: (stored = content) => {
            resolve({ content: stored });
            return settle();
          },
          fail: () => {
            reject(new Error("refused"));
            return settle();
          },
        });
      }),
  };
  return { service, saves };
}

async function openedEditor(notes: Record<string, string | null> = { bob: "old" }) {
  const { service, saves } = manualService(notes);
  const failed = vi.fn();
  const editor = new NoteEditor(service, failed);
  await editor.open("bob");
  return { editor, saves, failed };
}

describe("NoteEditor", () => {
  it("reads the note when it opens and treats a missing note as empty", async () => {
    const { editor } = await openedEditor({ bob: "likes chess", ann: null });
    expect(editor.getState()).toMatchObject({ userId: "bob", text: "likes chess", saved: "likes chess", loading: false });
    await editor.open("ann");
    expect(editor.getState()).toMatchObject({ userId: "ann", text: "", saved: "" });
  });

  it("keeps an empty editor without a message when the note cannot be read", async () => {
    const failed = vi.fn();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const editor = new NoteEditor({ getNote: () => Promise.reject(new Error("down")), saveNote: vi.fn() }, failed);
    await editor.open("bob");
    expect(editor.getState()).toMatchObject({ text: "", saved: "", loading: false });
    expect(failed).not.toHaveBeenCalled();
  });

  it("sends nothing when the text is unchanged", async () => {
    const { editor, saves } = await openedEditor();
    await editor.save();
    editor.setText("old");
    await editor.save();
    expect(saves).toHaveLength(0);
  });

  it("saves trimmed text, so spaces only become an empty note", async () => {
    const { editor, saves } = await openedEditor();
    editor.setText("   ");
    const done = editor.save();
    expect(saves.map((s) => s.content)).toEqual([""]);
    await saves[0]!.answer();
    await done;
    expect(editor.getState()).toMatchObject({ text: "", saved: "", saving: false });
  });

  it("joins a running save: blur then close sends one request", async () => {
    const { editor, saves } = await openedEditor();
    editor.setText("new");
    const blur = editor.save();
    const close = editor.save();
    expect(editor.getState().saving).toBe(true);
    await saves[0]!.answer();
    await Promise.all([blur, close]);
    expect(saves).toHaveLength(1);
  });

  it("keeps the last text typed while a save ran and saves it on the next save", async () => {
    const { editor, saves } = await openedEditor();
    editor.setText("first");
    const blur = editor.save();
    editor.setText("first and second");
    const close = editor.save();
    await saves[0]!.answer();
    expect(editor.getState().text).toBe("first and second");
    expect(saves.map((s) => s.content)).toEqual(["first", "first and second"]);
    await saves[1]!.answer();
    await Promise.all([blur, close]);
    expect(editor.getState()).toMatchObject({ text: "first and second", saved: "first and second", saving: false });
  });

  it("puts the saved text back and reports when a save is refused", async () => {
    const { editor, saves, failed } = await openedEditor();
    editor.setText("rude words");
    const done = editor.save();
    await saves[0]!.fail();
    await done;
    expect(failed).toHaveBeenCalledOnce();
    expect(editor.getState()).toMatchObject({ text: "old", saved: "old", saving: false });
  });

  it("finishes the save of the person left behind without writing it into the next person's note", async () => {
    const { editor, saves } = await openedEditor({ bob: "old", ann: "ann's note" });
    editor.setText("for bob");
    void editor.save();
    const opened = editor.open("ann");
    await saves[0]!.answer();
    await opened;
    expect(saves.map((s) => [s.userId, s.content])).toEqual([["bob", "for bob"]]);
    expect(editor.getState()).toMatchObject({ userId: "ann", text: "ann's note", saved: "ann's note" });
  });

  it("saves text typed for someone when the view moves on before any save", async () => {
    const { editor, saves } = await openedEditor();
    editor.setText("unsaved");
    await editor.open(null);
    await Promise.resolve();
    expect(saves.map((s) => [s.userId, s.content])).toEqual([["bob", "unsaved"]]);
  });

  it("after a running save, saves only text typed since it started when the view moves on", async () => {
    const { editor, saves } = await openedEditor();
    editor.setText("a");
    void editor.save();
    await editor.open(null);
    await saves[0]!.answer();
    expect(saves).toHaveLength(1);
  });

  it("cuts the text at the limit", async () => {
    const { editor } = await openedEditor();
    editor.setText("x".repeat(NOTE_MAX_LENGTH + 10));
    expect(editor.getState().text).toHaveLength(NOTE_MAX_LENGTH);
  });
});
