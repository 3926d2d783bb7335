import { lazy, Suspense, type ComponentProps } from "react";

// The command list and bar come with the first "/" typed (many people never use a command),
// the reply bar with the first reply.
const Reply = lazy(() => import("./ReplyBar").then((m) => ({ default: m.ReplyBar })));
const List = lazy(() => import("./SlashSuggestionList").then((m) => ({ default: m.SlashSuggestionList })));
const Bar = lazy(() => import("./SlashSuggestionList").then((m) => ({ default: m.CommandBar })));

export function SlashSuggestionList(props: ComponentProps<typeof List>) {
  return (
    <Suspense fallback={null}>
      <List {...props} />
    </Suspense>
  );
}

export function CommandBar(props: ComponentProps<typeof Bar>) {
  return (
    <Suspense fallback={null}>
      <Bar {...props} />
    </Suspense>
  );
}

export function ReplyBar(props: ComponentProps<typeof Reply>) {
  return (
    <Suspense fallback={null}>
      <Reply {...props} />
    </Suspense>
  );
}
