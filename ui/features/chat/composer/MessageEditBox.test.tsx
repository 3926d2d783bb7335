import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport, type SeenRequest } from "../../../lib/api/testSupport";
import { useMessageStore } from "../../../lib/stores/useMessageStore";
import { useRealtimeStore } from "../../../lib/stores/useRealtimeStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { useToastStore } from "../../../lib/stores/useToastStore";
import { channelMessage, member, uuid } from "../mentions/testFixtures";
import { MessageEditBox, TypingLine } from "./index";

// The unit run has no service: the edit request goes to an in-memory transport that fails the
// test on any request it has no route for.

const ADA = uuid(2);
const original = channelMessage("m1", { channelId: "c1", content: `thanks <@${ADA}>` });

beforeEach(() => {
  useSettingsStore.getState().setLocalePreference("en");
  const store = useServerStore.getState();
  store.setActiveServer("s1");
  store.setMembers("s1", [member(ADA, { displayName: "Ada" })]);
  useMessageStore.getState().setMessages("c1", [original], false, null);
});

afterEach(() => {
  useServerStore.getState().reset();
  useMessageStore.getState().reset();
  useRealtimeStore.getState().reset();
  useToastStore.setState({ toasts: [] });
});

const field = () => screen.getByRole("textbox", { name: "Edit" }) as HTMLTextAreaElement;

function open() {
  const onClose = vi.fn();
  render(<MessageEditBox message={original} onClose={onClose} />);
  return onClose;
}

describe("MessageEditBox", () => {
  it("starts with the message's text, mentions as labels, and the hint", () => {
    installFakeTransport({});
    open();
    expect(field().value).toBe("thanks @Ada");
    expect(screen.getByText("Enter saves, Escape cancels.")).toBeTruthy();
  });

  it("an unchanged save sends nothing and closes", async () => {
    installFakeTransport({});
    const onClose = open();
    await userEvent.type(field(), "{Enter}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("saves the edited text with its mention token and puts the result in the store", async () => {
    const seen: SeenRequest[] = [];
    installFakeTransport({
      "PATCH /channels/c1/messages/m1": (request) => {
        seen.push(request);
        const body = request.body as { content: string };
        return { status: 200, body: { ...original, content: body.content, editedAt: "2024-05-01T10:05:00Z" } };
      },
    });
    const onClose = open();
    await userEvent.type(field(), "!{Enter}");
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(seen.map((r) => r.body)).toEqual([{ content: `thanks <@${ADA}>!` }]);
    expect(useMessageStore.getState().messages.c1?.[0]).toMatchObject({ content: `thanks <@${ADA}>!`, editedAt: "2024-05-01T10:05:00Z" });
  });

  it("a failed save shows the edit error and stays open with the text", async () => {
    installFakeTransport({ "PATCH /channels/c1/messages/m1": () => ({ status: 403, body: { code: "messages.operation_forbidden" } }) });
    const onClose = open();
    await userEvent.type(field(), " again{Enter}");
    await waitFor(() => expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["The message could not be edited."]));
    expect(onClose).not.toHaveBeenCalled();
    expect(field().value).toBe("thanks @Ada again");
  });

  it.each([
    ["with the list closed", " more{Escape}"],
    ["when Escape closes an open mention list", " @ad{Escape}"],
  ])("Escape cancels %s", async (_name, keys) => {
    installFakeTransport({});
    const onClose = open();
    await userEvent.type(field(), keys);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("TypingLine", () => {
  const entry = (userId: string, displayName: string) => ({ channelId: "c1", userId, username: userId, displayName });

  it("keeps its place when empty and names who types, in order", () => {
    const { container } = render(<TypingLine scopeId="c1" />);
    const line = container.querySelector(".typing-line")!;
    expect(line.textContent).toBe("");
    const realtime = useRealtimeStore.getState();
    act(() => {
      realtime.setTyping("c1", entry("u1", "Ada"));
      realtime.setTyping("c1", entry("u2", "Bora"));
    });
    expect(screen.getByText("Ada and Bora are typing...")).toBeTruthy();
    expect(line.querySelectorAll(".typing-dots span")).toHaveLength(3);
    act(() => realtime.setTyping("c1", entry("u3", "Can")));
    expect(screen.getByText("3 people are typing...")).toBeTruthy();
    act(() => realtime.setTyping("other", entry("u4", "Deniz")));
    expect(screen.queryByText(/Deniz/)).toBeNull();
  });
});
