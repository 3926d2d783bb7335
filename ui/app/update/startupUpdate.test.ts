import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "../../lib/i18n";
import {
  applyProgress,
  initialUpdateState,
  SAFETY_TIMEOUT_MS,
  StartupUpdateFlow,
  UPDATER_PROGRESS_EVENT,
  type StartupUpdateState,
  type UpdaterHost,
} from "./startupUpdate";

// The desktop host cannot run inside jsdom: a scripted stand-in answers the two updater
// commands and delivers progress events the way the bridge does.
function scriptedHost() {
  const answers = new Map<string, { resolve(v: unknown): void; reject(e: unknown): void }[]>();
  const handlers = new Set<(payload: unknown) => void>();
  const calls: string[] = [];
  const host: UpdaterHost = {
    invoke: <T,>(command: string) =>
      new Promise<T>((resolve, reject) => {
        calls.push(command);
        const list = answers.get(command) ?? [];
        list.push({ resolve: resolve as (v: unknown) => void, reject });
        answers.set(command, list);
      }),
    listen: async (event, handler) => {
      expect(event).toBe(UPDATER_PROGRESS_EVENT);
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
  };
  const settle = async (command: string, outcome: { value?: unknown; error?: unknown }) => {
    const waiting = answers.get(command)?.shift();
    if (!waiting) throw new Error(`${command} was not called`);
    if ("error" in outcome) waiting.reject(outcome.error);
    else waiting.resolve(outcome.value);
    await vi.advanceTimersByTimeAsync(0);
  };
  const emit = (payload: unknown) => handlers.forEach((h) => h(payload));
  return { host, calls, handlers, settle, emit };
}

let states: StartupUpdateState[];
const last = () => states[states.length - 1]!;

beforeEach(() => {
  vi.useFakeTimers();
  states = [];
});
afterEach(() => {
  vi.useRealTimers();
});

async function started() {
  const fake = scriptedHost();
  const flow = new StartupUpdateFlow(fake.host, (s) => states.push(s));
  void flow.run();
  await vi.advanceTimersByTimeAsync(0);
  return { ...fake, flow };
}

const release = { version: "1.4.0", currentVersion: "1.3.0", notes: "  Faster start-up  ", pubDate: null };

describe("start-up update flow", () => {
  it("starts checking inside the desktop app and idle in a browser", () => {
    expect(initialUpdateState(true).phase).toBe("checking");
    expect(initialUpdateState(false).phase).toBe("idle");
  });

  it("lets the app through when there is no newer release", async () => {
    const { settle, calls, handlers } = await started();
    expect(last().phase).toBe("checking");
    await settle("check_for_app_update", { value: null });
    expect(last().phase).toBe("idle");
    expect(calls).toEqual(["check_for_app_update"]);
    expect(handlers.size).toBe(0);
  });

  it("lets the app through silently when the check itself fails", async () => {
    const { settle } = await started();
    await settle("check_for_app_update", { error: "Güncelleme kontrolü yapılamadı." });
    expect(last().phase).toBe("idle");
  });

  it("downloads a found release with progress, shows the failure, and retries", async () => {
    const { settle, emit, calls, flow } = await started();
    await settle("check_for_app_update", { value: release });
    expect(last()).toMatchObject({ phase: "downloading", version: "1.4.0", detail: { text: "Faster start-up" }, progress: 0 });
    expect(calls).toEqual(["check_for_app_update", "install_app_update"]);

    emit({ kind: "started", version: "1.4.0", contentLength: 4096, chunkLength: null, downloadedBytes: 0 });
    emit({ kind: "progress", version: "1.4.0", contentLength: 4096, chunkLength: 1024, downloadedBytes: 1024 });
    expect(last()).toMatchObject({ progress: 0.25, downloadedBytes: 1024, totalBytes: 4096 });
    expect(last().detail).toEqual({
      key: "app.updater.downloadProgressWithTotal",
      params: { downloaded: "1.0 KB", total: "4.0 KB" },
    });
    emit({ kind: "finished", version: "1.4.0", contentLength: null, chunkLength: null, downloadedBytes: null });
    expect(last()).toMatchObject({ progress: 1, detail: { key: "app.updater.finishing" } });
    emit({ kind: "error", version: "1.4.0", contentLength: null, chunkLength: null, downloadedBytes: null });
    expect(last().progress).toBe(1);

    await settle("install_app_update", { error: "Güncelleme indirilemedi veya kurulamadı." });
    expect(last()).toMatchObject({ phase: "error", detail: { text: translate("app.updater.downloadFailed") } });

    // Nothing times out once a release was found, however long the screen stays.
    await vi.advanceTimersByTimeAsync(SAFETY_TIMEOUT_MS * 2);
    expect(last().phase).toBe("error");

    void flow.run();
    await vi.advanceTimersByTimeAsync(0);
    expect(last()).toMatchObject({ phase: "checking", progress: null, downloadedBytes: 0, totalBytes: null });
    flow.skip();
    expect(last().phase).toBe("idle");
  });

  it("uses the found-release text when the notes are blank", async () => {
    const { settle } = await started();
    await settle("check_for_app_update", { value: { ...release, notes: "   " } });
    expect(last().detail).toEqual({ key: "app.updater.updateFound" });
  });

  it("gives up after the safety time and ignores the late answer", async () => {
    const { settle, calls } = await started();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await vi.advanceTimersByTimeAsync(SAFETY_TIMEOUT_MS - 1);
    expect(last().phase).toBe("checking");
    await vi.advanceTimersByTimeAsync(1);
    expect(last().phase).toBe("idle");
    expect(warn).toHaveBeenCalledWith("[app] startup updater check exceeded safety timeout, skipping");
    await settle("check_for_app_update", { value: release });
    expect(last().phase).toBe("idle");
    expect(calls).not.toContain("install_app_update");
  });

  it("ignores progress events after the flow was cancelled", async () => {
    const { emit, flow } = await started();
    flow.cancel();
    const seen = states.length;
    emit({ kind: "started", version: "9.0.0", contentLength: 10 });
    expect(states.length).toBe(seen);
  });
});

describe("applyProgress", () => {
  const downloading: StartupUpdateState = { ...initialUpdateState(true), phase: "downloading", progress: 0, totalBytes: 2048, downloadedBytes: 512 };

  it.each([
    ["keeps the previous counts when the event has none", { downloadedBytes: null, contentLength: null }, 512, 2048, 0.25],
    ["caps the fraction at one", { downloadedBytes: 4096, contentLength: 2048 }, 4096, 2048, 1],
    ["has no fraction for a zero total", { downloadedBytes: 100, contentLength: 0 }, 100, 0, null],
  ])("%s", (_name, event, downloaded, total, progress) => {
    const next = applyProgress(downloading, { kind: "progress", version: null, chunkLength: null, ...event });
    expect(next).toMatchObject({ downloadedBytes: downloaded, totalBytes: total, progress });
  });

  it("writes the downloaded amount alone while the total is unknown", () => {
    const next = applyProgress({ ...downloading, totalBytes: null }, {
      kind: "progress",
      version: null,
      chunkLength: 10,
      downloadedBytes: 2048,
      contentLength: null,
    });
    expect(next.detail).toEqual({ key: "app.updater.downloadProgress", params: { downloaded: "2.0 KB" } });
    expect(next.progress).toBeNull();
  });
});
