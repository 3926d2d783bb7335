import { getValidAccessToken, hubUrl, readToken, refreshSession } from "../api";
import { useRealtimeStore, type RealtimeStatus } from "../stores/useRealtimeStore";
import { usePresenceStore } from "../stores/usePresenceStore";
import { registerEventHandlers } from "./events";
import { HubConnectionState, signalRLinkFactory, type HubLink, type HubLinkFactory } from "./hubLink";
import { pushOwnPresence, setOwnMemberStatus } from "./ownUser";
import { clearTypingTimers } from "./typing";

/** Time between latency pings, counted from the end of the previous one. */
export const PING_INTERVAL_MS = 20_000;

// One connection record per page. The interface runs on one thread, so the record needs no
// locks: concurrent starts share `startPromise`, and the joined sets are updated after each
// awaited invocation so that overlapping reconciliations skip what another already did.
const record = {
  connection: null as HubLink | null,
  startPromise: null as Promise<void> | null,
  pingTimeout: null as ReturnType<typeof setTimeout> | null,
  desiredServerIds: new Set<string>(),
  joinedServerIds: new Set<string>(),
  desiredChannelId: null as string | null,
  joinedChannelId: null as string | null,
  desiredConversationId: null as string | null,
  joinedConversationId: null as string | null,
  /** A connection was lost (or replaced) since the views last read what they show. */
  catchUpOwed: false,
};

type ResumeListener = () => void;
const resumeListeners = new Set<ResumeListener>();

/**
 * Runs `listener` each time the connection is back after a loss and its groups are joined
 * again. Events sent while it was away never arrive, so whoever shows live data reads it anew
 * here. Returns the unsubscribe.
 */
export function onResumed(listener: ResumeListener): () => void {
  resumeListeners.add(listener);
  return () => {
    resumeListeners.delete(listener);
  };
}

/** After a successful (re)connect: tells the views to catch up when something was missed. */
function settleCatchUp(): void {
  if (!record.catchUpOwed) return;
  record.catchUpOwed = false;
  for (const listener of [...resumeListeners]) {
    try {
      listener();
    } catch (error) {
      console.warn("catching up after a reconnect failed", error);
    }
  }
}

let linkFactory: HubLinkFactory = signalRLinkFactory;

/** Replaces how links are built (tests pass a fake); null restores the real one. */
export function setHubLinkFactory(factory: HubLinkFactory | null): void {
  linkFactory = factory ?? signalRLinkFactory;
}

/** The wanted and joined groups, for tests and diagnostics. */
export function groupState() {
  return {
    desiredServerIds: [...record.desiredServerIds],
    joinedServerIds: [...record.joinedServerIds],
    desiredChannelId: record.desiredChannelId,
    joinedChannelId: record.joinedChannelId,
    desiredConversationId: record.desiredConversationId,
    joinedConversationId: record.joinedConversationId,
  };
}

const publish = (status: RealtimeStatus) => useRealtimeStore.getState().setStatus(status);
const setLatency = (latencyMs: number | null) => useRealtimeStore.getState().setLatency(latencyMs);

function isConnected(): boolean {
  return record.connection?.state === HubConnectionState.Connected;
}

function clearPingTimer(): void {
  if (record.pingTimeout !== null) clearTimeout(record.pingTimeout);
  record.pingTimeout = null;
}

function forgetJoined(): void {
  record.joinedServerIds.clear();
  record.joinedChannelId = null;
  record.joinedConversationId = null;
}

function forgetWishes(): void {
  record.desiredServerIds.clear();
  record.desiredChannelId = null;
  record.desiredConversationId = null;
}

// ---- latency ping

async function pingNow(): Promise<void> {
  const connection = record.connection;
  if (!connection || connection.state !== HubConnectionState.Connected) {
    setLatency(null);
    return;
  }
  const started = performance.now();
  try {
    await connection.invoke("Ping");
    if (record.connection === connection) setLatency(Math.max(0, Math.round(performance.now() - started)));
  } catch (error) {
    console.warn("the latency ping failed", error);
    if (record.connection === connection) setLatency(null);
  }
}

function armPing(): void {
  clearPingTimer();
  record.pingTimeout = setTimeout(() => {
    record.pingTimeout = null;
    void pingAndArm();
  }, PING_INTERVAL_MS);
}

async function pingAndArm(): Promise<void> {
  const connection = record.connection;
  await pingNow();
  // A ping that outlived its connection arms nothing: the new connection runs its own.
  if (record.connection === connection && connection !== null) armPing();
}

// ---- group reconciliation

/**
 * Brings the joined groups in line with the wanted ones, one awaited invocation at a time.
 * Does nothing unless connected; the next connect reconciles. A failing invocation stops the
 * pass and reaches the caller.
 */
async function reconcile(): Promise<void> {
  const connection = record.connection;
  if (!connection || connection.state !== HubConnectionState.Connected) return;
  const stale = () => record.connection !== connection;

  if (record.joinedChannelId !== null && record.joinedChannelId !== record.desiredChannelId) {
    const id = record.joinedChannelId;
    await connection.invoke("LeaveChannel", id);
    if (stale()) return;
    if (record.joinedChannelId === id) record.joinedChannelId = null;
  }
  if (record.joinedConversationId !== null && record.joinedConversationId !== record.desiredConversationId) {
    const id = record.joinedConversationId;
    await connection.invoke("LeaveConversation", id);
    if (stale()) return;
    if (record.joinedConversationId === id) record.joinedConversationId = null;
  }
  for (const id of [...record.joinedServerIds]) {
    if (record.desiredServerIds.has(id) || !record.joinedServerIds.has(id)) continue;
    await connection.invoke("LeaveServer", id);
    if (stale()) return;
    record.joinedServerIds.delete(id);
  }
  for (const id of [...record.desiredServerIds]) {
    if (record.joinedServerIds.has(id) || !record.desiredServerIds.has(id)) continue;
    await connection.invoke("JoinServer", id);
    if (stale()) return;
    record.joinedServerIds.add(id);
  }
  const channel = record.desiredChannelId;
  if (channel !== null && record.joinedChannelId !== channel) {
    await connection.invoke("JoinChannel", channel);
    if (stale()) return;
    record.joinedChannelId = channel;
  }
  const conversation = record.desiredConversationId;
  if (conversation !== null && record.joinedConversationId !== conversation) {
    await connection.invoke("JoinConversation", conversation);
    if (stale()) return;
    record.joinedConversationId = conversation;
  }
}

// ---- connection life

function buildConnection(): HubLink {
  const connection = linkFactory({
    url: hubUrl,
    accessTokenFactory: async () => (await getValidAccessToken({ minValiditySeconds: 60 })) ?? "",
  });
  const current = () => record.connection === connection;

  connection.onreconnecting(() => {
    if (!current()) return;
    record.catchUpOwed = true;
    clearPingTimer();
    publish("connecting");
    setLatency(null);
    setOwnMemberStatus(usePresenceStore.getState().preference);
  });

  connection.onreconnected(() => {
    if (!current()) return;
    // The service forgot this connection's groups along with the old socket.
    forgetJoined();
    publish("connected");
    void (async () => {
      try {
        await pushOwnPresence();
        await reconcile();
        if (current()) settleCatchUp();
        await pingNow();
        if (current()) armPing();
      } catch (error) {
        console.warn("restoring the realtime groups after a reconnect failed", error);
        if (!current()) return;
        publish("error");
        setLatency(null);
      }
    })();
  });

  connection.onclose(() => {
    if (!current()) return;
    record.catchUpOwed = true;
    forgetJoined();
    clearPingTimer();
    publish("disconnected");
    setLatency(null);
    setOwnMemberStatus("offline");
  });

  registerEventHandlers(connection, { leaveServer, leaveChannel });
  return connection;
}

function isUnauthorized(error: unknown): boolean {
  const message = error instanceof Error ? error.message : String(error);
  return message.includes("Unauthorized") || message.includes("Status code '401'");
}

/** Starts the link and brings it into use; any failure on the way counts as a failed start. */
async function startOnce(connection: HubLink): Promise<void> {
  publish("connecting");
  await connection.start();
  publish("connected");
  await pingNow();
  armPing();
  await pushOwnPresence();
  await reconcile();
  if (record.connection === connection) settleCatchUp();
}

async function runStart(): Promise<void> {
  await teardown(true);
  const connection = buildConnection();
  record.connection = connection;
  try {
    await startOnce(connection);
    return;
  } catch (error) {
    if (record.connection !== connection) return;
    if (!isUnauthorized(error)) {
      console.warn("the realtime connection could not start", error);
      publish("error");
      setLatency(null);
      return;
    }
  }
  // Refused as unauthorized: renew the session once and try once more.
  const renewed = await refreshSession();
  if (record.connection !== connection) return;
  if (!renewed) {
    publish("disconnected");
    setLatency(null);
    return;
  }
  try {
    await startOnce(connection);
  } catch (error) {
    if (record.connection !== connection) return;
    console.warn("the realtime connection could not start after renewing the session", error);
    publish(isUnauthorized(error) ? "disconnected" : "error");
    setLatency(null);
  }
}

/**
 * Forgets the joined groups and drops the connection; `keepWishes` keeps the wanted groups
 * for the next connection. Waits for a live connection to stop.
 */
async function teardown(keepWishes: boolean): Promise<void> {
  forgetJoined();
  clearPingTimer();
  setLatency(null);
  const connection = record.connection;
  // Signing out owes nothing; a restart that drops a live connection misses its events.
  if (!keepWishes) {
    forgetWishes();
    record.catchUpOwed = false;
  } else if (connection && connection.state !== HubConnectionState.Disconnected) {
    record.catchUpOwed = true;
  }
  record.connection = null;
  if (connection && connection.state !== HubConnectionState.Disconnected) {
    try {
      await connection.stop();
    } catch (error) {
      console.warn("stopping the realtime connection failed", error);
    }
  }
}

/** Connects when not connected; when connected, reconciles the groups. */
export async function startSignalR(): Promise<void> {
  const token = await getValidAccessToken({ minValiditySeconds: 60 });
  if (!token) {
    publish("disconnected");
    setLatency(null);
    return;
  }
  if (isConnected()) {
    await reconcile();
    return;
  }
  if (record.startPromise) return record.startPromise;
  const running = runStart().finally(() => {
    if (record.startPromise === running) record.startPromise = null;
  });
  record.startPromise = running;
  return running;
}

/** Disconnects and forgets every group; the user shows offline. */
export async function stopSignalR(): Promise<void> {
  await teardown(false);
  clearTypingTimers();
  publish("disconnected");
  setLatency(null);
  setOwnMemberStatus("offline");
}

/** Connects anew, keeping the wanted groups (after a token renewal, or the banner's button). */
export async function restartSignalR(): Promise<void> {
  const token = await getValidAccessToken({ minValiditySeconds: 30 });
  if (!token) {
    await stopSignalR();
    return;
  }
  await teardown(true);
  await startSignalR();
}

// ---- wishes

async function pursueWish(): Promise<void> {
  if (!(await readToken("accessToken"))) return;
  const connection = record.connection;
  if (!connection || connection.state === HubConnectionState.Disconnected) {
    await startSignalR();
  } else {
    await reconcile();
  }
}

export async function joinServer(serverId: string): Promise<void> {
  record.desiredServerIds.add(serverId);
  await pursueWish();
}

export async function leaveServer(serverId: string): Promise<void> {
  record.desiredServerIds.delete(serverId);
  const connection = record.connection;
  if (!connection || connection.state === HubConnectionState.Disconnected) {
    record.joinedServerIds.delete(serverId);
    return;
  }
  await reconcile();
}

export async function joinChannel(channelId: string): Promise<void> {
  record.desiredChannelId = channelId;
  await pursueWish();
}

export async function leaveChannel(channelId: string): Promise<void> {
  if (record.desiredChannelId === channelId) record.desiredChannelId = null;
  if (record.joinedChannelId === channelId) await reconcile();
}

export async function joinConversation(conversationId: string): Promise<void> {
  record.desiredConversationId = conversationId;
  await pursueWish();
}

export async function leaveConversation(conversationId: string): Promise<void> {
  if (record.desiredConversationId === conversationId) record.desiredConversationId = null;
  if (record.joinedConversationId === conversationId) await reconcile();
}

// ---- typing signals

async function signalTyping(method: string, scopeId: string): Promise<void> {
  const connection = record.connection;
  if (!connection || connection.state !== HubConnectionState.Connected) return;
  try {
    await connection.invoke(method, scopeId);
  } catch (error) {
    console.warn(`the typing signal for ${scopeId} was refused`, error);
  }
}

/** Tells the channel's other readers that the user types; nothing unless connected. */
export function sendTyping(channelId: string): Promise<void> {
  return signalTyping("StartTyping", channelId);
}

export function sendConversationTyping(conversationId: string): Promise<void> {
  return signalTyping("StartConversationTyping", conversationId);
}
