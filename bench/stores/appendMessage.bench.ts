// Cost of the realtime layer's per-event store actions as timelines grow. Prints one
// figure per line: `name: value unit`.
import type { ChannelMessage } from "../../ui/lib/records";
import { useMessageStore } from "../../ui/lib/stores/useMessageStore";
import { useNotificationStore } from "../../ui/lib/stores/useNotificationStore";
import { toNotificationItem } from "../../ui/lib/records";

const CALLS = 10_000;

function message(i: number, channelId: string): ChannelMessage {
  return {
    id: `m-${channelId}-${i}`,
    channelId,
    authorId: "u1",
    authorUsername: "ada",
    authorDisplayName: "Ada",
    authorAvatarUrl: null,
    content: `message ${i}`,
    createdAt: new Date(1_700_000_000_000 + i * 1000).toISOString(),
    editedAt: null,
    isDeleted: false,
    replyTo: null,
    attachments: [],
    reactions: [],
    pinnedAt: null,
    linkPreview: null,
  };
}

function report(name: string, value: number, unit: string) {
  console.log(`${name}: ${value.toFixed(2)} ${unit}`);
}

/** Runs `calls` appends, returning microseconds per call overall and per window of 1,000. */
function appendRun(channelFor: (i: number) => string): { overall: number; windows: number[] } {
  const store = useMessageStore.getState();
  store.reset();
  // A subscriber like a mounted timeline, so every change pays for a notification.
  const unsubscribe = useMessageStore.subscribe(() => {});
  const messages = Array.from({ length: CALLS }, (_, i) => message(i, channelFor(i)));
  const windows: number[] = [];
  const start = performance.now();
  let windowStart = start;
  for (let i = 0; i < CALLS; i++) {
    useMessageStore.getState().appendMessage(messages[i]!);
    if ((i + 1) % 1000 === 0) {
      const now = performance.now();
      windows.push(((now - windowStart) * 1000) / 1000);
      windowStart = now;
    }
  }
  const overall = ((performance.now() - start) * 1000) / CALLS;
  unsubscribe();
  return { overall, windows };
}

function timePerCall(calls: number, act: (i: number) => void): number {
  const start = performance.now();
  for (let i = 0; i < calls; i++) act(i);
  return ((performance.now() - start) * 1000) / calls;
}

function suite(print: (name: string, value: number, unit: string) => void): void {
  const one = appendRun(() => "c1");
  print("append_one_channel_10000", one.overall, "us/call");
  print("append_one_channel_first_1000", one.windows[0]!, "us/call");
  print("append_one_channel_last_1000", one.windows[one.windows.length - 1]!, "us/call");

  const spread = appendRun((i) => `c${i % 100}`);
  print("append_100_channels_10000", spread.overall, "us/call");
  print("append_100_channels_last_1000", spread.windows[spread.windows.length - 1]!, "us/call");

  // Per-event actions on a channel already holding 10,000 messages; inputs are built first.
  appendRun(() => "c1");
  const duplicates = Array.from({ length: CALLS }, (_, i) => message(i, "c1"));
  const edits = Array.from({ length: CALLS }, (_, i) => ({ ...message(CALLS - 1 - (i % 10), "c1"), content: `edit ${i}` }));
  const unknown = Array.from({ length: CALLS }, (_, i) => message(CALLS + i, "c1"));
  print("duplicate_append_at_10000", timePerCall(CALLS, (i) => useMessageStore.getState().appendMessage(duplicates[i]!)), "us/call");
  print("update_recent_message_at_10000", timePerCall(CALLS, (i) => useMessageStore.getState().updateMessage(edits[i]!)), "us/call");
  print("update_unknown_message_at_10000", timePerCall(CALLS, (i) => useMessageStore.getState().updateMessage(unknown[i]!)), "us/call");

  useNotificationStore.getState().reset();
  const notifications = Array.from({ length: CALLS }, (_, i) =>
    toNotificationItem({ id: `n${i}`, type: "user_tagged", isRead: false, createdAt: new Date(1_700_000_000_000 + i * 1000).toISOString() })!,
  );
  print(
    "upsert_notification_10000",
    timePerCall(CALLS, (i) => useNotificationStore.getState().upsertNotification(notifications[i]!)),
    "us/call",
  );

}

// The first pass warms the engine's compiled paths; only the second is reported.
suite(() => {});
suite(report);
