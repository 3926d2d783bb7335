import { lazy, Suspense } from "react";
import type { PendingAttachmentListProps } from "./PendingAttachmentList";

const PendingAttachmentList = lazy(() => import("./PendingAttachmentList").then((m) => ({ default: m.PendingAttachmentList })));

/** The pending list's code comes with the first file chosen; the composer draws nothing before. */
export function LazyPendingAttachmentList(props: PendingAttachmentListProps) {
  if (props.items.length === 0) return null;
  return (
    <Suspense fallback={null}>
      <PendingAttachmentList {...props} />
    </Suspense>
  );
}
