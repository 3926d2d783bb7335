import { useEffect, useState, useSyncExternalStore } from "react";
import { describeApiError } from "../../lib/api/errors";
import { userApi } from "../../lib/api/userApi";
import type { TextKey } from "../../lib/i18n";
import { toast } from "../../lib/stores/useToastStore";
import { NoteEditor } from "./noteEditor";

/**
 * A note editor that follows `userId`. When the view goes away, text not yet saved is still
 * saved for the person it was typed for.
 */
export function useNoteEditor(userId: string | null, failureKey: TextKey, loadHere = true) {
  const [editor] = useState(
    () => new NoteEditor(userApi, (error) => toast.error(describeApiError(error, failureKey))),
  );
  const state = useSyncExternalStore(editor.subscribe, editor.getState);
  useEffect(() => {
    if (loadHere) void editor.open(userId);
  }, [editor, userId, loadHere]);
  useEffect(() => () => void editor.open(null), [editor]);
  return { editor, state };
}
