import { useId } from "react";
import type { Translate, TextKey } from "../../lib/i18n";
import { NOTE_MAX_LENGTH, type NoteEditor, type NoteState } from "./noteEditor";

export interface NoteTexts {
  title: TextKey;
  visibleOnlyToYou: TextKey;
  placeholder: TextKey;
  loading: TextKey;
  saving: TextKey;
}

/** The private note: a text area that saves when it loses focus, with its length below it. */
export function NoteField({ editor, state, texts, t }: { editor: NoteEditor; state: NoteState; texts: NoteTexts; t: Translate }) {
  const id = useId();
  return (
    <section className="note-field">
      <div className="note-field-head">
        <label htmlFor={id}>{t(texts.title)}</label>
        <span className="muted">{t(texts.visibleOnlyToYou)}</span>
      </div>
      <textarea
        id={id}
        rows={3}
        value={state.text}
        readOnly={state.loading}
        placeholder={state.loading ? t(texts.loading) : t(texts.placeholder)}
        onChange={(event) => editor.setText(event.target.value)}
        onBlur={() => void editor.save()}
      />
      <span className="note-field-count" aria-live="polite">
        {state.saving ? t(texts.saving) : `${Array.from(state.text).length}/${NOTE_MAX_LENGTH}`}
      </span>
    </section>
  );
}
