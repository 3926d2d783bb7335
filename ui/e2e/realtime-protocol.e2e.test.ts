// The hub protocol against the real service, spoken by the published SignalR client in Node
// and, for frames no client library would send, by a bare WebSocket.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import WebSocket from "ws";
import { newAccount, registerThroughApi } from "./support/accounts";
import { hubConnection, signedToken, signInThroughApi, type SignedIn } from "./support/hub";
import { startService, type RunningService } from "./support/service";

let service: RunningService;
let ada: SignedIn;

beforeAll(async () => {
  service = await startService();
  const account = newAccount("ada");
  await registerThroughApi(service.origin, account);
  ada = await signInThroughApi(service.origin, account);
});
afterAll(async () => {
  await service?.stop();
});

/** A bare socket that has done the handshake; resolves each received record in turn. */
async function bareSocket(token: string) {
  const socket = new WebSocket(`${service.origin.replace("http", "ws")}/hubs/chat?access_token=${encodeURIComponent(token)}`);
  const records: unknown[] = [];
  const waiting: ((record: unknown) => void)[] = [];
  let closed: () => void;
  const closedPromise = new Promise<void>((resolve) => (closed = resolve));
  socket.on("message", (data) => {
    for (const part of data.toString().split("\x1e").filter(Boolean)) {
      const record = JSON.parse(part) as unknown;
      const next = waiting.shift();
      if (next) next(record);
      else records.push(record);
    }
  });
  socket.on("close", () => closed());
  await new Promise<void>((resolve, reject) => {
    socket.once("open", () => resolve());
    socket.once("error", reject);
  });
  const next = () =>
    new Promise<unknown>((resolve) => {
      const ready = records.shift();
      if (ready !== undefined) resolve(ready);
      else waiting.push(resolve);
    });
  socket.send('{"protocol":"json","version":1}\x1e');
  expect(await next()).toEqual({});
  return { socket, next, closed: closedPromise };
}

describe("the hub protocol", () => {
  it("the SignalR client negotiates, connects and gets a completion for Ping", async () => {
    const connection = hubConnection(service.origin, ada.accessToken);
    await connection.start();
    expect(connection.state).toBe("Connected");
    await expect(connection.invoke("Ping")).resolves.toBeUndefined();
    await expect(connection.invoke("JoinServer", "no-such-server")).rejects.toThrow(/not a member/);
    await expect(connection.invoke("NoSuchMethod")).rejects.toThrow(/Unknown hub method/);
    await connection.stop();
  });

  it("a malformed frame gets a close with a reason and the service keeps serving", async () => {
    const bare = await bareSocket(ada.accessToken);
    bare.socket.send('{"type":1,"invocationId":"7","target":"Ping","arguments":"nope"}\x1e');
    expect(await bare.next()).toMatchObject({ type: 3, invocationId: "7", error: expect.stringMatching(/array/) });
    bare.socket.send("{not json at all\x1e");
    expect(await bare.next()).toMatchObject({ type: 7, error: expect.stringMatching(/JSON/) });
    await bare.closed;

    const connection = hubConnection(service.origin, ada.accessToken);
    await connection.start();
    await expect(connection.invoke("Ping")).resolves.toBeUndefined();
    await connection.stop();
  });

  it.each([
    ["an expired token", async () => signedToken(service.dataDir, { sub: ada.user.id, iat: 1_000, exp: 2_000 })],
    ["a forged token", async () => `${ada.accessToken.slice(0, -4)}AAAA`],
    ["no token", async () => ""],
  ])("%s is refused with 401 on negotiation", async (_label, token) => {
    const connection = hubConnection(service.origin, await token());
    await expect(connection.start()).rejects.toThrow(/Status code '401'/);
    expect(connection.state).toBe("Disconnected");
  });
});
