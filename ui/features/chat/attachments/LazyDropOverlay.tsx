import { lazy, Suspense } from "react";

const DropOverlay = lazy(() => import("./DropOverlay").then((m) => ({ default: m.DropOverlay })));

/** The overlay's code comes with the first drag of files over the panel. */
export function LazyDropOverlay() {
  return (
    <Suspense fallback={null}>
      <DropOverlay />
    </Suspense>
  );
}
