import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import type { ChangeEvent, KeyboardEvent, RefObject, SyntheticEvent } from "react";
import { useI18n } from "../../../lib/i18n";
import type { Role, ServerMember } from "../../../lib/records";
import { MentionEditor, type EditorKeyActions, type MentionEditorSnapshot } from "./MentionEditor";
import type { MentionSuggestion } from "./suggestions";

export interface MentionEditorOptions {
  /** Stored content the editor starts from; a new value starts it over. */
  initialContent: string;
  members: readonly ServerMember[];
  roles: readonly Role[];
  selfUserId: string | null;
}

export interface MentionEditorBinding {
  editor: MentionEditor;
  state: MentionEditorSnapshot;
  textareaRef: RefObject<HTMLTextAreaElement | null>;
  onChange: (event: ChangeEvent<HTMLTextAreaElement>) => void;
  onSelect: (event: SyntheticEvent<HTMLTextAreaElement>) => void;
  /** Lets the editor take the key; true when it did (the default has then been prevented). */
  handleKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>, actions?: EditorKeyActions) => boolean;
  applySuggestion: (item: MentionSuggestion) => void;
  /** Sets text and caret, then puts the caret there in the text area in the next frame. */
  setDraft: (value: string, caret: number) => void;
  reset: (content: string) => void;
  /** Gives the text area focus, with the editor's caret, in the next frame. */
  focusSoon: () => void;
}

const EMPTY: readonly never[] = [];

/** A mention editor bound to one text area. */
export function useMentionEditor(options: MentionEditorOptions): MentionEditorBinding {
  const { t } = useI18n();
  const members = options.members ?? EMPTY;
  const roles = options.roles ?? EMPTY;
  const [editor] = useState(
    () => new MentionEditor(options.initialContent, { members, roles, selfUserId: options.selfUserId, t }),
  );
  const state = useSyncExternalStore(editor.subscribe, editor.getSnapshot, editor.getSnapshot);
  const textareaRef = useRef<HTMLTextAreaElement | null>(null);
  const frame = useRef<number | null>(null);

  useEffect(() => {
    editor.setDirectory({ members, roles, selfUserId: options.selfUserId, t });
  }, [editor, members, roles, options.selfUserId, t]);

  const startedFrom = useRef(options.initialContent);
  useEffect(() => {
    if (startedFrom.current === options.initialContent) return;
    startedFrom.current = options.initialContent;
    editor.reset(options.initialContent);
  }, [editor, options.initialContent]);

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  const focusSoon = useCallback(() => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const area = textareaRef.current;
      if (!area || area.disabled) return;
      area.focus();
      const caret = editor.snapshot.caret;
      if (caret >= 0) area.setSelectionRange(caret, caret);
    });
  }, [editor]);

  const onChange = useCallback(
    (event: ChangeEvent<HTMLTextAreaElement>) => {
      const area = event.currentTarget;
      editor.change(area.value, area.selectionStart ?? area.value.length);
    },
    [editor],
  );

  const onSelect = useCallback(
    (event: SyntheticEvent<HTMLTextAreaElement>) => {
      const area = event.currentTarget;
      if (area.value === editor.snapshot.value) editor.select(area.selectionStart ?? area.value.length);
    },
    [editor],
  );

  const handleKeyDown = useCallback(
    (event: KeyboardEvent<HTMLTextAreaElement>, actions?: EditorKeyActions) => {
      const wasOpen = editor.snapshot.isOpen;
      const used = editor.keyDown(
        { key: event.key, shiftKey: event.shiftKey, isComposing: event.nativeEvent.isComposing },
        actions,
      );
      if (used) {
        event.preventDefault();
        if (wasOpen && (event.key === "Enter" || event.key === "Tab")) focusSoon();
      }
      return used;
    },
    [editor, focusSoon],
  );

  const applySuggestion = useCallback(
    (item: MentionSuggestion) => {
      editor.applySuggestion(item);
      focusSoon();
    },
    [editor, focusSoon],
  );

  const setDraft = useCallback(
    (value: string, caret: number) => {
      editor.setDraft(value, caret);
      focusSoon();
    },
    [editor, focusSoon],
  );

  const reset = useCallback((content: string) => editor.reset(content), [editor]);

  return { editor, state, textareaRef, onChange, onSelect, handleKeyDown, applySuggestion, setDraft, reset, focusSoon };
}
