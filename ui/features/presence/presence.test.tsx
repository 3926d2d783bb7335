import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { writeStoredUser } from "../../lib/api/persistedSession";
import { installFakeTransport, type Reply } from "../../lib/api/testSupport";
import type { CurrentUser } from "../../lib/records";
import { fakeLinkFactory } from "../../lib/realtime/fakeLink";
import { setHubLinkFactory, startSignalR, stopSignalR } from "../../lib/realtime/hub";
import { member } from "../../lib/stores/testFixtures";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { storedPresencePreference, usePresenceStore } from "../../lib/stores/usePresenceStore";
import { useRealtimeStore } from "../../lib/stores/useRealtimeStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useToastStore } from "../../lib/stores/useToastStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";
import { presenceLook } from "../../lib/ui/PersonAvatar";
import { effectivePresence, setPresence } from "./presence";
import { PresenceControl } from "./PresenceControl";

const me: CurrentUser = {
  id: "me",
  username: "me",
  displayName: "Me",
  email: "me@example.com",
  avatarUrl: null,
  status: "online",
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

function signIn() {
  localStorage.setItem("accessToken", "access");
  writeStoredUser(me);
  useAuthStore.setState({ user: me, isAuthenticated: true });
  useServerStore.getState().setMembers("s1", [member("me")]);
}

afterEach(async () => {
  await stopSignalR();
  setHubLinkFactory(null);
  vi.unstubAllGlobals();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useServerStore.getState().reset();
  useRealtimeStore.getState().reset();
  usePresenceStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useToastStore.setState({ toasts: [] });
});

describe("display", () => {
  it.each([
    ["disconnected", "dnd", "offline"],
    ["error", "online", "offline"],
    ["connecting", "idle", "idle"],
    ["connected", "dnd", "dnd"],
  ] as const)("hub %s with preference %s shows %s", (hub, preference, shown) => {
    expect(effectivePresence(hub, preference)).toBe(shown);
  });

  it.each([
    ["online", "presence.online", "#7bd3ff"],
    ["idle", "presence.idle", "#f6c760"],
    ["dnd", "presence.dnd", "#ff8f8f"],
    ["offline", "presence.offline", "#8e97ab"],
    ["invisible", "presence.offline", "#8e97ab"],
    [undefined, "presence.offline", "#8e97ab"],
  ])("%s shows as %s in %s", (value, labelKey, colour) => {
    expect(presenceLook(value)).toMatchObject({ labelKey, colour });
  });

  it.each([
    ["away", "online"],
    ["dnd", "dnd"],
    [null, "online"],
  ])("a stored preference of %s starts as %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem("presencePreference", stored);
    expect(storedPresencePreference()).toBe(expected);
  });
});

describe("setPresence", () => {
  let patches: unknown[];
  let reply: Reply;
  beforeEach(() => {
    signIn();
    patches = [];
    reply = { status: 200, body: me };
    installFakeTransport({
      "PATCH /users/me": (request) => {
        patches.push(request.body);
        return reply;
      },
    });
  });

  it("keeps the choice while disconnected but publishes offline; the next connect sends the choice", async () => {
    await setPresence("dnd");
    expect(usePresenceStore.getState().preference).toBe("dnd");
    expect(localStorage.getItem("presencePreference")).toBe("dnd");
    expect(patches).toEqual([{ status: "offline" }]);
    expect(useAuthStore.getState().user?.status).toBe("offline");
    expect(useServerStore.getState().members.s1?.[0]?.status).toBe("offline");

    const sent: unknown[] = [];
    vi.stubGlobal("fetch", async (_url: string, init: RequestInit) => {
      sent.push(JSON.parse(String(init.body)));
      return new Response("{}");
    });
    const fake = fakeLinkFactory();
    setHubLinkFactory(fake.factory);
    await startSignalR();
    expect(sent).toEqual([{ status: "dnd" }]);
    expect(useServerStore.getState().members.s1?.[0]?.status).toBe("dnd");
  });

  it("sends the choice itself while connected", async () => {
    useRealtimeStore.getState().setStatus("connected");
    await setPresence("idle");
    expect(patches).toEqual([{ status: "idle" }]);
    expect(useAuthStore.getState().user?.status).toBe("idle");
  });

  it("keeps the local change and says so when the service refuses", async () => {
    useRealtimeStore.getState().setStatus("connected");
    reply = { status: 500, body: { code: "server.internal_error" } };
    await setPresence("idle");
    expect(usePresenceStore.getState().preference).toBe("idle");
    expect(useAuthStore.getState().user?.status).toBe("idle");
    expect(useToastStore.getState().toasts).toEqual([expect.objectContaining({ type: "error" })]);
  });

  it("only stores the choice when nobody is signed in", async () => {
    useAuthStore.setState({ user: null, isAuthenticated: false });
    await setPresence("dnd");
    expect(usePresenceStore.getState().preference).toBe("dnd");
    expect(patches).toEqual([]);
  });
});

describe("PresenceControl", () => {
  it("offers the four values, marks the preference, and saves a choice", async () => {
    signIn();
    useRealtimeStore.getState().setStatus("connected");
    let release!: () => void;
    installFakeTransport({
      "PATCH /users/me": () => new Promise<Reply>((resolve) => (release = () => resolve({ status: 200, body: me }))),
    });
    const user = userEvent.setup();
    render(<PresenceControl />);
    const button = screen.getByRole("button", { name: /Online/ });
    await user.click(button);
    const items = screen.getAllByRole("menuitemradio");
    expect(items.map((i) => i.textContent)).toEqual(["Çevrim içi", "Dışarıda", "Meşgul", "Çevrim dışı"]);
    expect(items.map((i) => i.getAttribute("aria-checked"))).toEqual(["true", "false", "false", "false"]);

    await user.click(screen.getByRole("menuitemradio", { name: /Meşgul/ }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(button.textContent).toContain("Kaydediliyor...");
    await waitFor(() => expect(release).toBeTypeOf("function"));
    act(() => release());
    await waitFor(() => expect(button.textContent).toContain("Do not disturb"));
    expect(usePresenceStore.getState().preference).toBe("dnd");
  });

  it("closes the menu on Escape and on a press outside", async () => {
    const user = userEvent.setup();
    render(
      <div>
        <PresenceControl />
        <p>elsewhere</p>
      </div>,
    );
    await user.click(screen.getByRole("button", { name: /Offline/ }));
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    await user.click(screen.getByRole("button", { name: /Offline/ }));
    await user.click(screen.getByText("elsewhere"));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("shows the voice room instead of the presence while in one", () => {
    useServerStore.getState().setServers([{ id: "s1", name: "Guild" } as never]);
    useServerStore.getState().setChannels("s1", [{ id: "v1", serverId: "s1", name: "Lounge", type: "voice" } as never]);
    useVoiceStore.getState().setActiveChannel("v1");
    render(<PresenceControl />);
    expect(screen.getByRole("button").textContent).toContain("Guild / Lounge");
  });
});
