import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { PendingAttachment } from "./pendingList";

// Kept here rather than imported: the checks of new files load with the first file added.
const MAX_PENDING = 5;

export interface PendingAttachments {
  items: readonly PendingAttachment[];
  hasAttachments: boolean;
  canAddMoreAttachments: boolean;
  /** The list as it is now, also between renders (sending reads it while it changes). */
  current: () => readonly PendingAttachment[];
  add: (files: readonly File[]) => void;
  remove: (id: string) => void;
  clear: () => void;
  patch: (id: string, fields: Partial<PendingAttachment>) => void;
}

function revoke(entry: PendingAttachment) {
  if (entry.previewUrl) URL.revokeObjectURL(entry.previewUrl);
}

/** The files waiting for the next message of one channel; preview URLs live exactly as long as their entries. */
export function usePendingAttachments(): PendingAttachments {
  const [items, setItems] = useState<readonly PendingAttachment[]>([]);
  const ref = useRef<readonly PendingAttachment[]>([]);
  const mounted = useRef(true);

  const commit = useCallback((next: readonly PendingAttachment[]) => {
    ref.current = next;
    setItems(next);
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      ref.current.forEach(revoke);
    };
  }, []);

  const add = useCallback(
    (files: readonly File[]) => {
      if (files.length === 0) return;
      void import("./addPending").then(({ addPending }) => {
        // Unmounted meanwhile (the channel changed): the files are not for this list any more.
        if (!mounted.current) return;
        commit(addPending(ref.current, files));
      });
    },
    [commit],
  );

  const remove = useCallback(
    (id: string) => {
      const gone = ref.current.find((x) => x.id === id);
      if (!gone) return;
      revoke(gone);
      commit(ref.current.filter((x) => x.id !== id));
    },
    [commit],
  );

  const clear = useCallback(() => {
    if (ref.current.length === 0) return;
    ref.current.forEach(revoke);
    commit([]);
  }, [commit]);

  const patch = useCallback(
    (id: string, fields: Partial<PendingAttachment>) => {
      if (!ref.current.some((x) => x.id === id)) return;
      commit(ref.current.map((x) => (x.id === id ? { ...x, ...fields } : x)));
    },
    [commit],
  );

  return useMemo(
    () => ({
      items,
      hasAttachments: items.length > 0,
      canAddMoreAttachments: items.length < MAX_PENDING,
      current: () => ref.current,
      add,
      remove,
      clear,
      patch,
    }),
    [items, add, remove, clear, patch],
  );
}
