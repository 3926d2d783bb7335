import { Component, lazy, Suspense, useState, type ComponentType, type ErrorInfo, type LazyExoticComponent, type ReactNode } from "react";
import { useI18n } from "../i18n";
import "./lazyView.css";

type Loader<P> = () => Promise<ComponentType<P>>;

export interface LazyViewOptions {
  /** How the loading and failure states sit on the page: in a panel's place, or over it like a dialog. */
  frame?: "panel" | "dialog";
}

function LazyFrame({ frame, children }: { frame: "panel" | "dialog"; children: ReactNode }) {
  return <div className={`lazy-view is-${frame}`}>{children}</div>;
}

function LoadingState({ frame }: { frame: "panel" | "dialog" }) {
  const { t } = useI18n();
  return (
    <LazyFrame frame={frame}>
      <p role="status" aria-live="polite">
        <span className="pulse-dot" aria-hidden="true" />
        {t("common.loading")}
      </p>
    </LazyFrame>
  );
}

function FailedState({ frame, onRetry }: { frame: "panel" | "dialog"; onRetry: () => void }) {
  const { t } = useI18n();
  return (
    <LazyFrame frame={frame}>
      <p role="alert">{t("errors.common.network")}</p>
      <button type="button" className="button is-primary" onClick={onRetry}>
        {t("common.retry")}
      </button>
    </LazyFrame>
  );
}

/** A view's chunk that could not be fetched (offline, the server gone, a newer build). */
class ChunkLoadError extends Error {
  constructor(cause: unknown) {
    super("a view's chunk could not be loaded", { cause });
  }
}

interface BoundaryProps {
  frame: "panel" | "dialog";
  onRetry: () => void;
  children: ReactNode;
}

/** Catches a chunk that could not be fetched, and only that: other errors go on up. */
class LoadBoundary extends Component<BoundaryProps, { error: unknown }> {
  state = { error: null as unknown };

  static getDerivedStateFromError(error: unknown): { error: unknown } {
    return { error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    if (error instanceof ChunkLoadError) console.error("[ui] a view could not be loaded", error.cause, info.componentStack);
  }

  render(): ReactNode {
    const { error } = this.state;
    if (error === null) return this.props.children;
    if (!(error instanceof ChunkLoadError)) throw error;
    return (
      <FailedState
        frame={this.props.frame}
        onRetry={() => {
          this.props.onRetry();
          this.setState({ error: null });
        }}
      />
    );
  }
}

/**
 * A view that is not part of the first screen: its code arrives in a chunk of its own the
 * first time it is drawn. A status holds its place while the chunk loads; a chunk that
 * cannot be fetched shows a retry in its place, which fetches the chunk again.
 */
export function lazyView<P extends object>(load: Loader<P>, { frame = "panel" }: LazyViewOptions = {}): ComponentType<P> {
  const fresh = (): LazyExoticComponent<ComponentType<P>> =>
    lazy(() =>
      load().then(
        (view) => ({ default: view }),
        (error: unknown) => {
          throw new ChunkLoadError(error);
        },
      ),
    );
  let Loaded = fresh();

  function LazyView(props: P) {
    const [, setAttempt] = useState(0);
    const View = Loaded;
    return (
      <LoadBoundary
        frame={frame}
        onRetry={() => {
          // A failed lazy component keeps its failure; the retry starts a new fetch.
          if (View === Loaded) Loaded = fresh();
          setAttempt((n) => n + 1);
        }}
      >
        <Suspense fallback={<LoadingState frame={frame} />}>
          <View {...props} />
        </Suspense>
      </LoadBoundary>
    );
  }
  return LazyView;
}
