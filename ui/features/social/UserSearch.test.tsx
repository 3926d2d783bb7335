import { render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { translate } from "../../lib/i18n";
import type { UserSearchResult } from "../../lib/records";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { UserSearch } from "./UserSearch";

const result = (relationshipState: UserSearchResult["relationshipState"], friendshipId: string | null): UserSearchResult => ({
  userId: "u1",
  username: "ali",
  displayName: "Ali",
  avatarUrl: null,
  status: "online",
  relationshipState,
  friendshipId,
});

beforeEach(() => useFriendsStore.getState().reset());

function draw(results: UserSearchResult[], busy: string[] = []) {
  useFriendsStore.getState().setSearchQuery("al");
  useFriendsStore.getState().setSearchResults(results);
  render(<UserSearch busy={new Set(busy)} act={() => {}} onOpenDirect={() => undefined} t={translate} />);
}

const controls = () =>
  within(screen.getByRole("listitem", { name: "Ali" }))
    .queryAllByRole("button")
    .map((b) => `${b.textContent}${(b as HTMLButtonElement).disabled ? " (off)" : ""}`);

describe("UserSearch result actions", () => {
  it.each<[string, UserSearchResult, string[]]>([
    ["nobody: send", result("none", null), [translate("social.actions.sendRequest")]],
    ["a rejected request can be sent again", result("rejected", null), [translate("social.actions.sendRequest")]],
    ["incoming: accept and reject", result("incoming", "f1"), [translate("social.actions.accept"), translate("social.actions.reject")]],
    ["incoming without its request: nothing", result("incoming", null), []],
    ["outgoing: withdraw", result("outgoing", "f1"), [translate("social.actions.cancel")]],
    ["outgoing without its request: nothing", result("outgoing", null), []],
    ["blocked: no buttons", result("blocked", null), []],
  ])("%s", (_, entry, expected) => {
    draw([entry]);
    expect(controls()).toEqual(expected);
  });

  it("a running send shows on its own button only", () => {
    draw([result("none", null)], ["send:u1"]);
    expect(controls()).toEqual([`${translate("social.actions.sendingRequest")} (off)`]);
  });

  it("a friend's card follows their live presence", () => {
    useFriendsStore.getState().applyOverview({
      friends: [{ userId: "u1", username: "ali", displayName: "Ali", avatarUrl: null, status: "offline", directConversationId: null, friendsSince: null }],
      incomingRequests: [],
      outgoingRequests: [],
      blockedUsers: [],
      blockedByUsers: [],
    });
    draw([result("friends", null)]);
    expect(within(screen.getByRole("listitem", { name: "Ali" })).getByText(translate("presence.offline"))).toBeDefined();
  });

  it("asks for two characters while the text is shorter", () => {
    useFriendsStore.getState().setSearchQuery(" a ");
    useFriendsStore.getState().setSearchResults([result("none", null)]);
    render(<UserSearch busy={new Set()} act={() => {}} onOpenDirect={() => undefined} t={translate} />);
    expect(screen.getByRole("status").textContent).toBe(translate("social.search.minChars"));
    expect(screen.queryByRole("listitem")).toBeNull();
  });
});
