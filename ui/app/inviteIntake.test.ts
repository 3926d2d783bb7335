import { waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport, type Route } from "../lib/api/testSupport";
import { translate } from "../lib/i18n";
import { useAuthStore } from "../lib/stores/useAuthStore";
import { useServerStore } from "../lib/stores/useServerStore";
import { useToastStore } from "../lib/stores/useToastStore";
import { useWorkspaceStore } from "../lib/stores/useWorkspaceStore";
import { setHubLinkFactory, stopSignalR } from "../lib/realtime/hub";
import { fakeLinkFactory } from "../lib/realtime/fakeLink";
import { openedServerRoutes, serverRecord as makeServer } from "./testHost";
import { handledInviteCodes, openInviteCode, receiveInviteCode, useInviteIntakeStore } from "./inviteIntake";

const toasts = () => useToastStore.getState().toasts.map((t) => [t.type, t.message]);

beforeEach(() => {
  handledInviteCodes.clear();
  useInviteIntakeStore.setState({ pendingInviteCode: null });
  useServerStore.getState().reset();
  useWorkspaceStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ isAuthenticated: true });
  localStorage.setItem("accessToken", "token");
  vi.spyOn(console, "warn").mockImplementation(() => {});
  // Opening a server joins its live group; the hub gets a link that needs no service.
  setHubLinkFactory(fakeLinkFactory().factory);
});
afterEach(async () => {
  await stopSignalR();
  setHubLinkFactory(null);
});

/** The routes of a server that opens, beside the ones a case cares about. */
const withOpened = (routes: Record<string, Route>, ...ids: string[]): Record<string, Route> =>
  ids.reduce((all, id) => ({ ...openedServerRoutes(makeServer({ id })), ...all }), routes);

describe("openInviteCode", () => {
  it("joins, opens the server once, and ignores the same code again", async () => {
    const server = makeServer({ id: "s1", name: "Atölye" });
    const transport = installFakeTransport(withOpened({ "POST /invites/ABC/join": () => ({ status: 200, body: server }) }, "s1"));
    await openInviteCode("ABC");
    await openInviteCode("ABC");
    expect(transport.count("POST", "/invites/ABC/join")).toBe(1);
    expect(useServerStore.getState().servers.map((s) => s.id)).toEqual(["s1"]);
    expect(useServerStore.getState().activeServerId).toBe("s1");
    expect(useWorkspaceStore.getState().activeWorkspace).toBe("server");
    expect(toasts()).toEqual([["success", translate("app.invite.accepted")]]);
  });

  it("opens the server directly when the user is already a member", async () => {
    useServerStore.getState().setServers([makeServer({ id: "s2" })]);
    installFakeTransport({
      "POST /invites/OLD/join": () => ({ status: 409, body: { code: "invites.already_member", message: "x" } }),
      "GET /invites/OLD": () => ({ status: 200, body: { serverId: "s2", serverName: "B", memberCount: 2 } }),
      ...openedServerRoutes(makeServer({ id: "s2" })),
    });
    await openInviteCode("OLD");
    expect(useServerStore.getState().activeServerId).toBe("s2");
    expect(toasts()).toEqual([["info", translate("app.invite.alreadyOpened")]]);
  });

  it("shows the failure and lets the same code be tried again", async () => {
    let attempts = 0;
    installFakeTransport({
      "POST /invites/BAD/join": () => {
        attempts += 1;
        return attempts === 1 ? { status: 500, body: {} } : { status: 200, body: makeServer({ id: "s3" }) };
      },
      ...openedServerRoutes(makeServer({ id: "s3" })),
    });
    await openInviteCode("BAD");
    expect(toasts()).toEqual([["error", translate("app.invite.openFailed")]]);
    await openInviteCode("BAD");
    expect(attempts).toBe(2);
    expect(useServerStore.getState().activeServerId).toBe("s3");
  });
});

describe("receiveInviteCode", () => {
  it("holds an invite while signed out and leaves it for the sign-in", async () => {
    useAuthStore.setState({ isAuthenticated: false });
    const transport = installFakeTransport({});
    await receiveInviteCode("LATER");
    expect(useInviteIntakeStore.getState().pendingInviteCode).toBe("LATER");
    expect(transport.seen).toEqual([]);
  });

  it("opens at once when signed in", async () => {
    installFakeTransport(withOpened({ "POST /invites/NOW/join": () => ({ status: 200, body: makeServer({ id: "s4" }) }) }, "s4"));
    await receiveInviteCode("NOW");
    await waitFor(() => expect(useServerStore.getState().activeServerId).toBe("s4"));
  });
});
