import { describeApiError } from "../../lib/api/errors";
import type { AppUpdateInfo, UpdaterProgressPayload, Unlisten } from "../../lib/bridge";
import type { TextKey, TextParams } from "../../lib/i18n";
import { formatBytes } from "../../lib/i18n/formatBytes";

export type UpdatePhase = "checking" | "downloading" | "error" | "idle";

/** A text the screen shows: a table key (drawn in the view's language) or a finished text. */
export type UpdateDetail = { key: TextKey; params?: TextParams } | { text: string };

export interface StartupUpdateState {
  phase: UpdatePhase;
  version: string | null;
  detail: UpdateDetail;
  /** 0..1, or null while the size is unknown */
  progress: number | null;
  downloadedBytes: number;
  totalBytes: number | null;
}

export const SAFETY_TIMEOUT_MS = 20_000;
export const UPDATER_PROGRESS_EVENT = "quorvel://updater-progress";

export function initialUpdateState(insideHost: boolean): StartupUpdateState {
  return {
    phase: insideHost ? "checking" : "idle",
    version: null,
    detail: { key: "app.updater.startupChecking" },
    progress: null,
    downloadedBytes: 0,
    totalBytes: null,
  };
}

export interface UpdaterHost {
  invoke<T>(command: string): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

const countOrNull = (value: unknown): number | null =>
  typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null;

/** Reads a progress event from the host; anything malformed is null and changes nothing. */
export function readProgressPayload(payload: unknown): UpdaterProgressPayload | null {
  if (typeof payload !== "object" || payload === null) return null;
  const raw = payload as Record<string, unknown>;
  if (raw.kind !== "started" && raw.kind !== "progress" && raw.kind !== "finished" && raw.kind !== "error") return null;
  return {
    kind: raw.kind,
    version: typeof raw.version === "string" ? raw.version : null,
    contentLength: countOrNull(raw.contentLength),
    chunkLength: countOrNull(raw.chunkLength),
    downloadedBytes: countOrNull(raw.downloadedBytes),
  };
}

/** The screen's next state for one progress event. */
export function applyProgress(state: StartupUpdateState, event: UpdaterProgressPayload): StartupUpdateState {
  switch (event.kind) {
    case "started":
      return {
        ...state,
        phase: "downloading",
        version: event.version ?? state.version,
        detail: { key: "app.updater.downloading" },
        progress: 0,
        downloadedBytes: 0,
        totalBytes: event.contentLength,
      };
    case "progress": {
      const downloaded = event.downloadedBytes ?? state.downloadedBytes;
      const total = event.contentLength ?? state.totalBytes;
      const known = total !== null && total > 0;
      return {
        ...state,
        downloadedBytes: downloaded,
        totalBytes: total,
        progress: known ? Math.min(1, downloaded / total) : null,
        detail: known
          ? { key: "app.updater.downloadProgressWithTotal", params: { downloaded: formatBytes(downloaded), total: formatBytes(total) } }
          : { key: "app.updater.downloadProgress", params: { downloaded: formatBytes(downloaded) } },
      };
    }
    case "finished":
      return { ...state, progress: 1, detail: { key: "app.updater.finishing" } };
    case "error":
      // The install command's rejection moves the screen to its error state.
      return state;
  }
}

/**
 * The start-up check: holds the app back while a newer release is looked for, downloaded
 * and installed (the process restarts on success). A slow or failing check never blocks
 * the app: the safety timer and any failure before a release is found let it through.
 */
export class StartupUpdateFlow {
  private state: StartupUpdateState;
  private generation = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private unlisten: Unlisten | null = null;

  constructor(
    private readonly host: UpdaterHost,
    private readonly onChange: (state: StartupUpdateState) => void,
    insideHost = true,
  ) {
    this.state = initialUpdateState(insideHost);
  }

  get current(): StartupUpdateState {
    return this.state;
  }

  /** Starts the flow (again, for Retry); whatever ran before is cancelled. */
  async run(): Promise<void> {
    this.cancel();
    const generation = this.generation;
    const live = () => generation === this.generation;
    let releaseFound = false;

    this.timer = setTimeout(() => {
      if (!live() || releaseFound) return;
      console.warn("[app] startup updater check exceeded safety timeout, skipping");
      this.skip();
    }, SAFETY_TIMEOUT_MS);

    const unlisten = await this.host.listen(UPDATER_PROGRESS_EVENT, (payload) => {
      const event = readProgressPayload(payload);
      if (live() && event) this.set(applyProgress(this.state, event));
    });
    if (!live()) {
      unlisten();
      return;
    }
    this.unlisten = unlisten;
    this.set({ ...initialUpdateState(true), phase: "checking" });

    let release: AppUpdateInfo | null;
    try {
      release = await this.host.invoke<AppUpdateInfo | null>("check_for_app_update");
    } catch (error) {
      if (live()) {
        console.warn("[app] startup update check failed", error);
        this.skip();
      }
      return;
    }
    if (!live()) return;
    if (!release || typeof release !== "object" || typeof release.version !== "string") {
      this.skip();
      return;
    }

    releaseFound = true;
    this.clearTimer();
    const notes = typeof release.notes === "string" ? release.notes.trim() : "";
    this.set({
      ...this.state,
      phase: "downloading",
      version: release.version,
      detail: notes ? { text: notes } : { key: "app.updater.updateFound" },
      progress: 0,
      downloadedBytes: 0,
      totalBytes: null,
    });

    try {
      await this.host.invoke("install_app_update");
    } catch (error) {
      if (!live()) return;
      console.warn("[app] startup update install failed", error);
      this.set({ ...this.state, phase: "error", detail: { text: describeApiError(error, "app.updater.downloadFailed") } });
    }
  }

  /** Lets the app through: the screen goes away and anything still running is ignored. */
  skip(): void {
    this.cancel();
    this.set({ ...this.state, phase: "idle" });
  }

  /** Stops listening and ignores every late answer. */
  cancel(): void {
    this.generation += 1;
    this.clearTimer();
    this.unlisten?.();
    this.unlisten = null;
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private set(next: StartupUpdateState): void {
    this.state = next;
    this.onChange(next);
  }
}
