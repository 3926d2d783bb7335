import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport } from "../../lib/api/testSupport";
import { loadLanguage } from "../../lib/i18n";
import type { ConversationMessage, ConversationSummary, InvitePreview } from "../../lib/records";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useSettingsStore } from "../../lib/stores/useSettingsStore";
import { useToastStore } from "../../lib/stores/useToastStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { ConversationComposer } from "./ConversationComposer";
import { forgetInvitePreviews, InviteCard } from "./InviteCard";

// The unit run has no service: requests go to an in-memory transport that fails the test on
// any request it has no route for. The real service is driven by the end-to-end tests.

const ME = "00000000-0000-4000-8000-000000000001";
const ALI = "00000000-0000-4000-8000-000000000002";

function direct(id: string): ConversationSummary {
  const member = (userId: string, name: string) => ({
    userId,
    username: name.toLowerCase(),
    displayName: name,
    avatarUrl: null,
    status: "online" as const,
    isOwner: false,
  });
  return { id, type: "direct", name: null, members: [member(ME, "Me"), member(ALI, "Ali")], lastMessage: null, lastMessageAt: null, updatedAt: "2026-01-01T00:00:00Z" };
}

function message(conversationId: string, content: string): ConversationMessage {
  return {
    id: `m-${content}`,
    conversationId,
    authorId: ME,
    authorUsername: "me",
    authorDisplayName: "Me",
    authorAvatarUrl: null,
    content,
    createdAt: "2026-01-01T00:00:01Z",
    editedAt: null,
    isDeleted: false,
    replyTo: null,
    attachments: [],
    reactions: [],
    pinnedAt: null,
    linkPreview: null,
  } as ConversationMessage;
}

const toasts = () => useToastStore.getState().toasts.map((t) => `${t.type}: ${t.message}`);

beforeEach(async () => {
  await loadLanguage("en");
  useSettingsStore.getState().setLocalePreference("en");
  useAuthStore.setState({ isAuthenticated: true, user: { id: ME, username: "me", displayName: "Me" } as never });
});

afterEach(() => {
  useConversationStore.getState().reset();
  useWorkspaceStore.setState({ selectedConversationId: null, selectedDirectContact: null });
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ user: null, isAuthenticated: false });
  forgetInvitePreviews();
});

describe("sending in a conversation", () => {
  it("the first message to a draft contact creates the conversation, selects it and shows the message", async () => {
    const contact = { userId: ALI, username: "ali", displayName: "Ali", directConversationId: null };
    useWorkspaceStore.getState().setSelectedDirectContact(contact);
    installFakeTransport({
      [`POST /conversations/direct/${ALI}`]: () => ({ status: 201, body: direct("c1") }),
      "POST /conversations/c1/messages": (request) => ({ status: 201, body: message("c1", (request.body as { content: string }).content) }),
    });
    const friendsChanged = vi.fn(() => Promise.resolve());
    render(<ConversationComposer conversationId={null} summary={undefined} contact={contact} ownId={ME} onFriendsChanged={friendsChanged} />);
    const box = screen.getByRole("textbox", { name: "Start a chat with @ali" });
    await userEvent.type(box, "  merhaba {Enter}");
    await waitFor(() => expect(useConversationStore.getState().messages.c1?.map((m) => m.content)).toEqual(["merhaba"]));
    expect(useWorkspaceStore.getState().selectedConversationId).toBe("c1");
    expect(useConversationStore.getState().summaries.c1?.id).toBe("c1");
    expect(friendsChanged).toHaveBeenCalledTimes(1);
  });

  it("a refused send puts the text back, shows why and reloads the friends overview", async () => {
    installFakeTransport({
      "POST /conversations/c1/messages": () => ({
        status: 403,
        body: { code: "messages.direct_message_blocked", message: "blocked", metadata: {} },
      }),
    });
    const friendsChanged = vi.fn(() => Promise.resolve());
    render(<ConversationComposer conversationId="c1" summary={direct("c1")} contact={null} ownId={ME} onFriendsChanged={friendsChanged} />);
    const box = screen.getByRole("textbox", { name: "Send a message to @ali" }) as HTMLTextAreaElement;
    await userEvent.type(box, "still there?{Enter}");
    await waitFor(() => expect(box.value).toBe("still there?"));
    expect(toasts()).toEqual(["error: This user is not accepting messages from you."]);
    expect(friendsChanged).toHaveBeenCalledTimes(1);
    expect(useConversationStore.getState().messages.c1).toBeUndefined();
  });
});

describe("invite cards", () => {
  const preview = (over: Partial<InvitePreview>): InvitePreview => ({
    serverId: "s1",
    serverName: "Night Owls",
    serverIconUrl: null,
    memberCount: 3,
    expiresAt: null,
    maxUses: null,
    useCount: 0,
    ...over,
  });

  it("two cards of one code fetch its preview once; a limit of 0 never runs out", async () => {
    const transport = installFakeTransport({
      "GET /invites/abc": () => ({ status: 200, body: preview({ maxUses: 0, useCount: 5 }) }),
    });
    const open = vi.fn(() => Promise.resolve());
    render(
      <>
        <InviteCard code="abc" onOpenInvite={open} />
        <InviteCard code="abc" onOpenInvite={open} />
      </>,
    );
    await waitFor(() => expect(screen.getAllByText(/Permanent invite/)).toHaveLength(2));
    expect(transport.count("GET", "/invites/abc")).toBe(1);
    await userEvent.click(screen.getAllByRole("button", { name: "Join" })[0]!);
    expect(open).toHaveBeenCalledWith("abc");
  });

  it.each([
    ["an expired invite", preview({ expiresAt: "2020-01-01T00:00:00Z" }), "Expired"],
    ["a used-up invite", preview({ maxUses: 2, useCount: 2 }), "Usage limit reached"],
  ])("%s is shown as such and cannot be opened", async (_, body, status) => {
    installFakeTransport({ "GET /invites/old": () => ({ status: 200, body }) });
    const { container } = render(<InviteCard code="old" onOpenInvite={vi.fn()} />);
    await screen.findByText(new RegExp(status));
    expect((screen.getByRole("button", { name: "Join" }) as HTMLButtonElement).disabled).toBe(true);
    expect(container.querySelector(".dm-invite-card.is-unavailable")).not.toBeNull();
  });
});
