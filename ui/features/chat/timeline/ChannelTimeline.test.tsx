import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport, type Route } from "../../../lib/api/testSupport";
import type { ChannelMessage, ChannelReadState } from "../../../lib/records";
import { useExternalLinkStore } from "../../../lib/stores/useExternalLinkStore";
import { useMessageStore } from "../../../lib/stores/useMessageStore";
import { useReadStateStore } from "../../../lib/stores/useReadStateStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useUserPopoutStore } from "../../../lib/stores/useUserPopoutStore";
import { channelMessage } from "../../../lib/stores/testFixtures";
import { member, server, signInAs } from "../../../lib/stores/serverFixtures";
import { ChannelTimeline } from "./ChannelTimeline";

// View tests of the timeline against an in-memory transport that fails on any request it does
// not expect: a unit test has no service to talk to. The real service and browser are driven
// by the end-to-end tests.

const ok = (body: unknown): Route => () => ({ status: 200, body });
const page = (messages: ChannelMessage[], hasMore = false) => ({ messages, hasMore, oldestId: messages[0]?.id ?? null });
const readState = (lastReadMessageId: string): ChannelReadState =>
  ({ channelId: "c1", unreadCount: 0, lastReadMessageId }) as ChannelReadState;

const msg = (id: string, minute: number, extra: Partial<ChannelMessage> = {}) =>
  channelMessage(id, { createdAt: `2024-05-01T10:${String(minute).padStart(2, "0")}:00Z`, content: `text ${id}`, ...extra });

beforeEach(() => {
  signInAs("me");
  useServerStore.getState().setServers([server()]);
  useServerStore.getState().setMembers("s1", [member("me", { joinedAt: "2024-01-01T00:00:00Z" }), member("u1")]);
  useServerStore.getState().setActiveServer("s1");
});

afterEach(() => {
  useMessageStore.getState().reset();
  useReadStateStore.getState().reset();
  useServerStore.getState().reset();
  useExternalLinkStore.getState().clearPendingLink();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  vi.restoreAllMocks();
});

function show(extra: Partial<Parameters<typeof ChannelTimeline>[0]> = {}) {
  return render(
    <ChannelTimeline channelId="c1" serverId="s1" canManageMessages={false} canReact={false} canManageReactions={false} {...extra} />,
  );
}

const rowOf = (text: string) => screen.getByText(text).closest(".message-row") as HTMLElement;
const rowClasses = () =>
  Array.from(document.querySelectorAll(".message-row")).map((row) => `${row.getAttribute("data-message-id")}:${row.className}`);

describe("channel timeline", () => {
  it("draws the newest page grouped, with the unread mark, and reports the newest message read", async () => {
    useReadStateStore.getState().applySnapshot({ channelId: "c1", unreadCount: 2, firstUnreadAt: "2024-05-01T10:08:00Z" } as ChannelReadState);
    const transport = installFakeTransport({
      "GET /channels/c1/messages": ok(
        page([msg("a", 0), msg("b", 5), msg("c", 11), msg("d", 12, { authorId: "me" }), msg("e", 13, { authorId: "u2" })]),
      ),
      "PUT /channels/c1/read-state": (request) => ok(readState((request.body as { lastReadMessageId: string }).lastReadMessageId))(request),
    });
    show();
    await screen.findByText("text e");
    expect(transport.seen[0]!.params).toEqual({ limit: 50 });
    expect(rowClasses()).toEqual([
      "a:message-row has-header",
      "b:message-row is-continuation",
      "c:message-row has-header is-unread-recent",
      "d:message-row is-own has-header",
      "e:message-row has-header is-unread-recent",
    ]);
    await waitFor(() => expect(transport.count("PUT", "/channels/c1/read-state")).toBe(1));
    expect(transport.seen.at(-1)!.body).toEqual({ lastReadMessageId: "e" });
    // The answer carries no first-unread markers, so the marks go.
    await waitFor(() => expect(document.querySelectorAll(".is-unread-recent")).toHaveLength(0));
    expect(useReadStateStore.getState().viewportChannelId).toBe("c1");

    // An arrival at the bottom is reported too.
    act(() => useMessageStore.getState().appendMessage(msg("f", 14)));
    await waitFor(() => expect(transport.count("PUT", "/channels/c1/read-state")).toBe(2));
    expect(transport.seen.at(-1)!.body).toEqual({ lastReadMessageId: "f" });
  });

  it("moves the unread marks and the highlight in every block they touch", async () => {
    const start = Date.UTC(2024, 4, 1, 10);
    const list = Array.from({ length: 150 }, (_, i) =>
      channelMessage(`m${i}`, { createdAt: new Date(start + i * 60_000).toISOString(), content: `text m${i}`, authorId: i % 7 === 0 ? "me" : "u1" }),
    );
    // The read report stays unanswered, so only the snapshots below move the marks.
    installFakeTransport({ "GET /channels/c1/messages": ok(page(list)), "PUT /channels/c1/read-state": () => new Promise(() => {}) });
    show();
    await screen.findByText("text m149");
    expect(document.querySelectorAll(".message-block").length).toBeGreaterThan(2);
    const marked = () => Array.from(document.querySelectorAll(".is-unread-recent"), (row) => row.getAttribute("data-message-id"));
    const lit = () => Array.from(document.querySelectorAll(".is-highlighted"), (row) => row.getAttribute("data-message-id"));
    const others = (keep: (i: number) => boolean) => list.filter((m, i) => m.authorId !== "me" && keep(i)).map((m) => m.id);

    const steps: [firstAt: number | null, firstId: number | null, unread: (i: number) => boolean][] = [
      [40, null, (i) => i > 40],
      [120, 10, (i) => i > 120 || i === 10],
      [20, null, (i) => i > 20],
      [null, 130, (i) => i === 130],
      [null, null, () => false],
    ];
    for (const [firstAt, firstId, unread] of steps) {
      act(() =>
        useReadStateStore.getState().applySnapshot({
          channelId: "c1",
          unreadCount: 1,
          firstUnreadAt: firstAt === null ? null : list[firstAt]!.createdAt,
          firstUnreadMessageId: firstId === null ? null : list[firstId]!.id,
        } as ChannelReadState),
      );
      expect(marked()).toEqual(others(unread));
    }

    for (const id of ["m5", "m140", "m6"]) {
      act(() => useMessageStore.getState().setHighlightedMessageId(id));
      expect(lit()).toEqual([id]);
    }
  });

  it("shows the empty card only once a load found nothing", async () => {
    let answer: (value: { status: number; body: unknown }) => void = () => {};
    const transport = installFakeTransport({ "GET /channels/c1/messages": () => new Promise((resolve) => (answer = resolve)) });
    show();
    await waitFor(() => expect(transport.seen).toHaveLength(1));
    expect(screen.queryByText("There is no trace in this channel yet")).toBeNull();
    await act(async () => answer({ status: 200, body: page([]) }));
    expect(await screen.findByText("There is no trace in this channel yet")).toBeTruthy();
    expect(screen.getByText("Start the flow by sending the first message.")).toBeTruthy();
  });

  it("loads an older page with Load more and puts it in front", async () => {
    const transport = installFakeTransport({
      "GET /channels/c1/messages": (request) =>
        request.params.before === "c"
          ? { status: 200, body: { messages: [msg("a", 0), msg("b", 1)], hasMore: false, oldestId: "a" } }
          : { status: 200, body: { messages: [msg("c", 20), msg("d", 21)], hasMore: true, oldestId: "c" } },
      "PUT /channels/c1/read-state": ok(readState("d")),
    });
    show();
    await userEvent.click(await screen.findByRole("button", { name: "Load more" }));
    await screen.findByText("text a");
    expect(transport.seen.filter((r) => r.method === "GET").map((r) => r.params)).toEqual([{ limit: 50 }, { before: "c", limit: 50 }]);
    expect(rowClasses().map((r) => r.split(":")[0])).toEqual(["a", "b", "c", "d"]);
    expect(screen.queryByRole("button", { name: "Load more" })).toBeNull();
  });

  it.each([
    ["a jump opens the context window and highlights the target", true],
    ["a jump whose context fails shows the newest page without highlight", false],
  ])("%s", async (_label, contextWorks) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const scrolled: string[] = [];
      Element.prototype.scrollIntoView = function (this: Element) {
        scrolled.push(this.getAttribute("data-message-id") ?? "");
      };
      useMessageStore.getState().queueJumpTarget({ serverId: "s1", channelId: "c1", messageId: "t", source: "notification" });
      const transport = installFakeTransport({
        "GET /channels/c1/messages/t/context": () =>
          contextWorks
            ? { status: 200, body: { messages: [msg("s", 1), msg("t", 2), msg("u", 3)], hasOlder: true, messageId: "t" } }
            : { status: 404, body: { code: "messages.message_not_found" } },
        "GET /channels/c1/messages": ok(page([msg("x", 30), msg("y", 31)])),
        "PUT /channels/c1/read-state": ok(readState("y")),
      });
      show();
      // Testing Library's waiting runs on the faked timers; vitest's own waiting advances them.
      if (contextWorks) {
        await vi.waitFor(() => expect(rowOf("text t").classList.contains("is-highlighted")).toBe(true));
        expect(transport.seen[0]!.params).toEqual({ before: 25, after: 25 });
        await vi.waitFor(() => expect(scrolled).toContain("t"));
        expect(rowClasses().map((r) => r.split(":")[0])).toEqual(["s", "t", "u"]);
        expect(useMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, jumpLoading: false, hasMore: { c1: true }, oldestId: { c1: "s" } });
        act(() => vi.advanceTimersByTime(2_600));
        expect(rowOf("text t").classList.contains("is-highlighted")).toBe(false);
      } else {
        await vi.waitFor(() => screen.getByText("text y"));
        expect(document.querySelectorAll(".is-highlighted")).toHaveLength(0);
        expect(useMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, highlightedMessageId: null, jumpLoading: false });
      }
    } finally {
      vi.useRealTimers();
      delete (Element.prototype as { scrollIntoView?: unknown }).scrollIntoView;
    }
  });

  it("offers the hover actions each row allows", async () => {
    installFakeTransport({
      "GET /channels/c1/messages": ok(page([msg("mine", 0, { authorId: "me" }), msg("theirs", 1), msg("gone", 2, { isDeleted: true, content: "" })])),
      "PUT /channels/c1/read-state": ok(readState("gone")),
    });
    show({ canReact: true, canManageMessages: true });
    await screen.findByText("text theirs");
    const actions = async (row: HTMLElement) => {
      await userEvent.hover(row);
      // The actions' code arrives with the first hovered row.
      const bar = await waitFor(() => {
        const found = row.querySelector<HTMLElement>(".message-actions");
        if (!found) throw new Error("the row shows no actions yet");
        return found;
      });
      const names = within(bar).getAllByRole("button").map((b) => b.getAttribute("aria-label"));
      await userEvent.unhover(row);
      return names;
    };
    expect(await actions(rowOf("text mine"))).toEqual(["Reply", "Pin message", "Add reaction", "Edit", "Delete"]);
    expect(await actions(rowOf("text theirs"))).toEqual(["Reply", "Pin message", "Add reaction", "Report"]);
    expect(await actions(rowOf("Deleted message"))).toEqual(["Reply", "Pin message"]);

    await userEvent.hover(rowOf("text theirs"));
    await userEvent.click(within(rowOf("text theirs")).getByRole("button", { name: "Reply" }));
    expect(useMessageStore.getState().replyTargets.c1?.id).toBe("theirs");
  });

  it("deletes an own message only after confirmation", async () => {
    const transport = installFakeTransport({
      "GET /channels/c1/messages": ok(page([msg("mine", 0, { authorId: "me" })])),
      "PUT /channels/c1/read-state": ok(readState("mine")),
      "DELETE /channels/c1/messages/mine": ok(null),
    });
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    show();
    const row = rowOf(await screen.findByText("text mine").then((el) => el.textContent!));
    await userEvent.hover(row);
    await userEvent.click(await within(row).findByRole("button", { name: "Delete" }));
    expect(confirm).toHaveBeenCalledWith("Do you want to delete this message?");
    expect(transport.count("DELETE", "/channels/c1/messages/mine")).toBe(0);
    await userEvent.click(within(row).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.queryByText("text mine")).toBeNull());
    expect(transport.count("DELETE", "/channels/c1/messages/mine")).toBe(1);
  });

  it("draws mentions as pills, links through the leave-the-app confirmation, and markup as text", async () => {
    const ada = "0a0a0a0a-0000-4000-8000-000000000001";
    const stranger = "0a0a0a0a-0000-4000-8000-000000000002";
    useServerStore.getState().setMembers("s1", [member("me"), member(ada, { displayName: "Ada", nickname: "Countess" })]);
    const content = `hi <@${ada}> and <@${stranger}> and <@${ada.slice(1)}> (see https://www.example.org/a). <b>bold</b> javascript:alert(1)`;
    installFakeTransport({
      "GET /channels/c1/messages": ok(page([msg("m", 0, { content })])),
      "PUT /channels/c1/read-state": ok(readState("m")),
    });
    show();
    const link = await screen.findByRole("link", { name: "https://www.example.org/a" });
    const text = link.closest(".message-text") as HTMLElement;
    expect(text.textContent).toBe(`hi @Countess and @mention and <@${ada.slice(1)}> (see https://www.example.org/a). <b>bold</b> javascript:alert(1)`);
    expect(within(text).getAllByRole("link")).toHaveLength(1);
    expect(text.querySelector("b")).toBeNull();

    await userEvent.click(link);
    expect(useExternalLinkStore.getState().pendingLink).toEqual({ url: "https://www.example.org/a", host: "example.org", title: "https://www.example.org/a" });

    await userEvent.click(within(text).getByRole("button", { name: "@Countess" }));
    expect(useUserPopoutStore.getState().popout).toMatchObject({ userId: ada, serverId: "s1", source: "message-mention" });
  });
});
