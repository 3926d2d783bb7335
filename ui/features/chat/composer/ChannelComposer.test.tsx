import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeTransport, type Route, type SeenRequest } from "../../../lib/api/testSupport";
import type { Channel, ServerCommand } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useMessageStore } from "../../../lib/stores/useMessageStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { useToastStore } from "../../../lib/stores/useToastStore";
import { channelMessage, command, member, role, uuid } from "../mentions/testFixtures";
import { ChannelComposer } from "./index";

// The unit run has no service: requests go to an in-memory transport that fails the test on
// any request it has no route for. The real service is driven by the end-to-end tests.

const ADA = uuid(2);
const OPS = uuid(10);

function channel(id: string, name = id): Channel {
  return { id, serverId: "s1", categoryId: null, name, topic: null, type: "text", position: 0 };
}

function setUp(commands: ServerCommand[] = []) {
  useSettingsStore.getState().setLocalePreference("en");
  useAuthStore.setState({
    isAuthenticated: true,
    user: {
      id: uuid(1),
      username: "me",
      displayName: "Me",
      email: "me@example.test",
      avatarUrl: null,
      status: "online",
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    },
  });
  const store = useServerStore.getState();
  store.setMembers("s1", [member(uuid(1), { displayName: "Me" }), member(ADA, { displayName: "Ada", username: "ada" })]);
  store.setRoles("s1", [role(OPS, 1, { name: "Ops" })]);
  store.setCommands("s1", commands);
}

function posted(): { sent: SeenRequest[]; route: Route } {
  const sent: SeenRequest[] = [];
  return {
    sent,
    route: (request) => {
      sent.push(request);
      return { status: 204 };
    },
  };
}

const textbox = () => screen.getByRole("textbox", { name: "Send a message to #general" }) as HTMLTextAreaElement;
const toasts = () => useToastStore.getState().toasts.map((t) => `${t.type}: ${t.message}`);

beforeEach(() => setUp());

afterEach(() => {
  useServerStore.getState().reset();
  useMessageStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

describe("the length bound", () => {
  it("counts down near the bound, refuses to send past it, and sends once back within it", async () => {
    const { sent, route } = posted();
    installFakeTransport({ "POST /channels/general/messages": route });
    render(<ChannelComposer channel={channel("general")} />);
    const user = userEvent.setup();
    const send = () => screen.getByRole("button", { name: "Send message" }) as HTMLButtonElement;
    // The counter describes the text box, so it is read with it.
    const counter = () => {
      const id = textbox().getAttribute("aria-describedby");
      return id === null ? null : document.getElementById(id)?.textContent;
    };

    await user.click(textbox());
    await user.paste("a".repeat(3599));
    expect(counter()).toBeNull();
    await user.paste("a");
    expect(counter()).toBe("400");

    // An emoji is one code point to the service, though two UTF-16 units here.
    await user.paste("😀".repeat(400) + "!");
    expect(counter()).toBe("-1");
    expect(send().disabled).toBe(true);
    await user.keyboard("{Enter}");
    expect(sent).toEqual([]);
    expect(textbox().value).toHaveLength(3600 + 800 + 1);

    await user.keyboard("{Backspace}");
    expect(counter()).toBe("0");
    expect(send().disabled).toBe(false);
    await user.click(send());
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(toasts()).toEqual([]);
  });
});

describe("sending a message", () => {
  it("sends a chosen member as a token, empties the draft and does not add the message itself", async () => {
    const { sent, route } = posted();
    installFakeTransport({ "POST /channels/general/messages": route });
    render(<ChannelComposer channel={channel("general")} />);
    const user = userEvent.setup();

    await user.type(textbox(), "hi @ad");
    const list = screen.getByRole("listbox", { name: "Etiketleme önerileri" });
    expect(within(list).getAllByRole("option").map((o) => o.textContent)).toEqual(["A" + "Ada@ada"]);
    await user.keyboard("{Enter}");
    expect(textbox().value).toBe("hi @Ada ");
    await user.type(textbox(), "there{Enter}");

    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]!.body).toEqual({ content: `hi <@${ADA}> there`, replyToMessageId: null, attachments: [] });
    await waitFor(() => expect(textbox().value).toBe(""));
    expect(useMessageStore.getState().messages.general).toBeUndefined();
  });

  it("shows the sending state, then restores the draft with its mentions and the service's error on failure", async () => {
    let answer: (reply: { status: number; body?: unknown }) => void = () => {};
    installFakeTransport({
      "POST /channels/general/messages": () => new Promise((resolve) => (answer = resolve)),
    });
    render(<ChannelComposer channel={channel("general")} />);
    const user = userEvent.setup();
    expect((screen.getByRole("button", { name: "Send message" }) as HTMLButtonElement).disabled).toBe(true);

    await user.type(textbox(), "@op");
    await user.keyboard("{Enter}");
    await user.type(textbox(), "now");
    await user.click(screen.getByRole("button", { name: "Send message" }));

    const busy = await screen.findByRole("button", { name: "Sending message" });
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    for (const name of ["Attach file", "Add GIF", "Emoji"]) {
      expect((screen.getByRole("button", { name }) as HTMLButtonElement).disabled).toBe(true);
    }
    expect(textbox().disabled).toBe(true);

    await act(async () => answer({ status: 403, body: { code: "messages.send_blocked", message: "blocked" } }));
    await screen.findByRole("button", { name: "Send message" });
    expect(textbox().value).toBe("@Ops now");
    expect(toasts()).toEqual(["error: Your ability to send messages is restricted."]);
  });

  it("falls back to the send-failed text when the failure carries no known code", async () => {
    installFakeTransport({ "POST /channels/general/messages": () => ({ status: 500, body: {} }) });
    render(<ChannelComposer channel={channel("general")} />);
    await userEvent.type(textbox(), "hello{Enter}");
    await waitFor(() => expect(toasts()).toEqual(["error: The message could not be sent"]));
    expect(textbox().value).toBe("hello");
  });

  it("sends nothing for a blank draft; Shift+Enter adds a line", async () => {
    installFakeTransport({});
    render(<ChannelComposer channel={channel("general")} />);
    await userEvent.type(textbox(), "   {Enter}");
    await userEvent.type(textbox(), "a{Shift>}{Enter}{/Shift}b");
    expect(textbox().value).toBe("   a\nb");
  });
});

describe("replying", () => {
  it("shows the target, sends its id and clears it after sending", async () => {
    const { sent, route } = posted();
    installFakeTransport({ "POST /channels/general/messages": route });
    const target = channelMessage("m9", { channelId: "general", authorDisplayName: "Ada", content: `ask  <@&${OPS}>\n about it` });
    useMessageStore.getState().setReplyTarget("general", target);
    render(<ChannelComposer channel={channel("general")} />);

    expect(await screen.findByText("Replying")).toBeTruthy();
    expect(screen.getByText("ask @Ops about it")).toBeTruthy();
    await userEvent.type(textbox(), "sure{Enter}");
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]!.body).toMatchObject({ content: "sure", replyToMessageId: "m9" });
    await waitFor(() => expect(useMessageStore.getState().replyTargets.general).toBeNull());
    expect(screen.queryByText("Replying")).toBeNull();
  });

  it.each([
    ["a deleted target", { isDeleted: true }, "Deleted message"],
    ["one file", { content: "", attachments: [attachment("a.png")] }, "a.png"],
    ["several files", { content: " ", attachments: [attachment("a.png"), attachment("b.png")] }, "2 files"],
    ["a long text, cut to 80 characters", { content: "x".repeat(100) }, "x".repeat(80)],
  ])("previews %s", async (_name, extra, preview) => {
    installFakeTransport({});
    useMessageStore.getState().setReplyTarget("general", channelMessage("m1", { channelId: "general", ...extra }));
    render(<ChannelComposer channel={channel("general")} />);
    expect(await screen.findByText(preview)).toBeTruthy();
  });

  it("the close button clears the target; leaving the channel clears it and the draft", async () => {
    installFakeTransport({});
    const store = useMessageStore.getState();
    store.setReplyTarget("general", channelMessage("m1", { channelId: "general" }));
    const view = render(<ChannelComposer channel={channel("general")} />);
    await userEvent.click(await screen.findByRole("button", { name: "Clear reply" }));
    expect(useMessageStore.getState().replyTargets.general).toBeNull();

    store.setReplyTarget("general", channelMessage("m1", { channelId: "general" }));
    await userEvent.type(textbox(), "draft");
    view.rerender(<ChannelComposer channel={channel("random")} />);
    expect(useMessageStore.getState().replyTargets.general).toBeNull();
    expect((screen.getByRole("textbox", { name: "Send a message to #random" }) as HTMLTextAreaElement).value).toBe("");
  });
});

describe("slash commands", () => {
  const dicey = command("cmd-a", "roll", { botDisplayName: "Dicey", options: [{ name: "sides", required: true }] });
  const cubes = command("cmd-b", "roll", { botDisplayName: "Cubes" });
  const poll = command("cmd-p", "poll", { botDisplayName: "Voter" });

  it("a name two bots register, sent without choosing, gives the ambiguity toast", async () => {
    setUp([dicey, cubes]);
    installFakeTransport({});
    render(<ChannelComposer channel={channel("general")} />);
    await userEvent.type(textbox(), "/roll 6{Enter}");
    expect(toasts()).toEqual([
      "error: This command is registered by more than one bot. Pick a bot from the list and try again.",
    ]);
    expect(textbox().value).toBe("/roll 6");
  });

  it("choosing one bot from the list sends its command id with the text as typed", async () => {
    setUp([dicey, cubes]);
    const { sent, route } = posted();
    installFakeTransport({ "POST /channels/general/interactions/commands": route });
    render(<ChannelComposer channel={channel("general")} />);
    const user = userEvent.setup();

    await user.type(textbox(), "/ro");
    const list = await screen.findByRole("listbox", { name: "Command suggestions" });
    expect(within(list).getAllByRole("option")).toHaveLength(2);
    // Sorted by bot name: Cubes, then Dicey.
    await user.keyboard("{ArrowDown}{Enter}");
    expect(textbox().value).toBe("/roll ");
    expect(await screen.findByText("/roll <sides>")).toBeTruthy();
    await user.type(textbox(), "20{Enter}");

    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]!.body).toEqual({ commandId: "cmd-a", rawInput: "/roll 20" });
    await waitFor(() => expect(textbox().value).toBe(""));
  });

  it("a resolved command with a reply target set gives the replies toast and sends nothing", async () => {
    setUp([poll]);
    installFakeTransport({});
    useMessageStore.getState().setReplyTarget("general", channelMessage("m1", { channelId: "general" }));
    render(<ChannelComposer channel={channel("general")} />);
    await userEvent.type(textbox(), "/poll lunch{Enter}");
    expect(toasts()).toEqual(["error: Slash commands cannot currently be used together with attachments or replies."]);
  });

  it("a name no command has goes out as an ordinary message", async () => {
    setUp([poll]);
    const { sent, route } = posted();
    installFakeTransport({ "POST /channels/general/messages": route });
    render(<ChannelComposer channel={channel("general")} />);
    await userEvent.type(textbox(), "/shrug ok{Enter}");
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]!.body).toMatchObject({ content: "/shrug ok" });
  });
});

function attachment(fileName: string) {
  return { id: fileName, fileName, contentType: "image/png", sizeBytes: 1, isImage: true, url: "" };
}
