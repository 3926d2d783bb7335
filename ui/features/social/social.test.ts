import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { friendsApi } from "../../lib/api/friendsApi";
import { translate } from "../../lib/i18n";
import type { FriendsOverview, UserSearchResult } from "../../lib/records";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { useToastStore } from "../../lib/stores/useToastStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { emptyOverview } from "./overview";
import { actionKey, createKeyedRunner, runRequestAction, type RequestAction } from "./requestActions";
import { cancelSearch, changeSearchText, SEARCH_PAUSE_MS, searchableText } from "./search";

const result = (userId: string, relationshipState: UserSearchResult["relationshipState"] = "none"): UserSearchResult => ({
  userId,
  username: userId,
  displayName: userId.toUpperCase(),
  avatarUrl: null,
  status: "online",
  relationshipState,
  friendshipId: null,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  useFriendsStore.getState().reset();
  useWorkspaceStore.getState().reset();
  useToastStore.setState({ toasts: [] });
});
afterEach(() => {
  cancelSearch();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("user search", () => {
  it.each([
    ["", null],
    [" a ", null],
    ["ab", "ab"],
    ["  ali  ", "ali"],
    ["ğ", null],
  ])("searchableText(%j) is %j", (text, expected) => {
    expect(searchableText(text)).toBe(expected);
  });

  it("waits for typing to pause and asks once, for the latest text", async () => {
    const search = vi.spyOn(friendsApi, "search").mockResolvedValue([result("ali")]);
    changeSearchText("a");
    await vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS * 2);
    expect(search).not.toHaveBeenCalled();

    changeSearchText("al");
    await vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS - 40);
    changeSearchText("ali");
    await vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS - 1);
    expect(search).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(search.mock.calls).toEqual([["ali"]]);
    await flush();
    expect(useFriendsStore.getState()).toMatchObject({ searchQuery: "ali", searchResults: [result("ali")], searchLoading: false });
  });

  it("drops an answer that arrives after the text changed", async () => {
    const first = deferred<UserSearchResult[]>();
    vi.spyOn(friendsApi, "search").mockImplementationOnce(() => first.promise).mockResolvedValueOnce([result("bob")]);
    changeSearchText("al");
    await vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS);
    changeSearchText("bo");
    await vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS);
    first.resolve([result("ali")]);
    await flush();
    expect(useFriendsStore.getState().searchResults).toEqual([result("bob")]);
  });

  it("shortening below two characters clears the results and stops a waiting search", async () => {
    const search = vi.spyOn(friendsApi, "search").mockResolvedValue([result("ali")]);
    useFriendsStore.getState().setSearchResults([result("old")]);
    changeSearchText("al");
    changeSearchText("a");
    await vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS * 2);
    expect(search).not.toHaveBeenCalled();
    expect(useFriendsStore.getState()).toMatchObject({ searchResults: [], searchLoading: false });
  });

  it("a failed search shows no results and stops loading", async () => {
    vi.spyOn(friendsApi, "search").mockRejectedValue(new Error("down"));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    useFriendsStore.getState().setSearchResults([result("old")]);
    changeSearchText("al");
    await vi.advanceTimersByTimeAsync(SEARCH_PAUSE_MS);
    expect(useFriendsStore.getState()).toMatchObject({ searchResults: [], searchLoading: false });
  });
});

describe("keyed runner", () => {
  it("runs one piece of work per key at a time and reports the busy keys", async () => {
    const seen: string[][] = [];
    const runner = createKeyedRunner((busy) => seen.push([...busy]));
    const gate = deferred<void>();
    const work = vi.fn(() => gate.promise);
    const first = runner.run("send:u1", work);
    expect(await runner.run("send:u1", work)).toBe(false);
    const other = runner.run("send:u2", () => Promise.resolve());
    expect(runner.isBusy("send:u1")).toBe(true);
    gate.resolve();
    expect(await first).toBe(true);
    await other;
    expect(work).toHaveBeenCalledOnce();
    expect(seen.at(-1)).toEqual([]);
    expect(seen).toContainEqual(["send:u1", "send:u2"]);
  });

  it("frees the key when the work fails", async () => {
    const runner = createKeyedRunner();
    await expect(runner.run("k", () => Promise.reject(new Error("no")))).rejects.toThrow("no");
    expect(runner.isBusy("k")).toBe(false);
  });

  it.each<[RequestAction, string]>([
    [{ kind: "send", userId: "u1" }, "send:u1"],
    [{ kind: "accept", friendshipId: "f1", userId: "u1" }, "accept:f1"],
    [{ kind: "reject", friendshipId: "f1" }, "reject:f1"],
    [{ kind: "cancel", friendshipId: "f1" }, "cancel:f1"],
    [{ kind: "remove", userId: "u1" }, "remove:u1"],
  ])("the key of %j is %s", (action, key) => {
    expect(actionKey(action)).toBe(key);
  });
});

describe("request actions", () => {
  const withFriend: FriendsOverview = {
    ...emptyOverview(),
    friends: [{ userId: "u1", username: "ali", displayName: "Ali", avatarUrl: null, status: "online", directConversationId: null, friendsSince: null }],
  };

  it("two presses on Send request while the first runs send one request", async () => {
    const gate = deferred<unknown>();
    const send = vi.spyOn(friendsApi, "sendRequest").mockImplementation(() => gate.promise);
    vi.spyOn(friendsApi, "getOverview").mockResolvedValue(emptyOverview());
    const runner = createKeyedRunner();
    const action: RequestAction = { kind: "send", userId: "u1" };
    const first = runRequestAction(runner, action);
    const second = runRequestAction(runner, action);
    gate.resolve({});
    expect([await first, await second]).toEqual([true, false]);
    expect(send).toHaveBeenCalledOnce();
    expect(useToastStore.getState().toasts.map((t) => t.type)).toEqual(["success"]);
  });

  it("accepting refreshes, searches again at once and shows the new friend in the centre", async () => {
    vi.spyOn(friendsApi, "acceptRequest").mockResolvedValue({});
    vi.spyOn(friendsApi, "getOverview").mockResolvedValue(withFriend);
    const search = vi.spyOn(friendsApi, "search").mockResolvedValue([result("ali", "friends")]);
    useFriendsStore.getState().setSearchQuery("ali");
    await runRequestAction(createKeyedRunner(), { kind: "accept", friendshipId: "f1", userId: "u1" });
    expect(search).toHaveBeenCalledWith("ali");
    expect(useFriendsStore.getState().friends).toEqual(withFriend.friends);
    expect(useWorkspaceStore.getState()).toMatchObject({
      activeWorkspace: "friends",
      selectedDirectContact: { userId: "u1", displayName: "Ali", directConversationId: null },
    });
  });

  it("a refused action shows the service's text and leaves the lists and the search as they were", async () => {
    const refusal = Object.assign(new Error("refused"), {
      isAxiosError: true,
      response: { status: 403, data: { code: "friends.request_blocked", message: "blocked" } },
    });
    vi.spyOn(friendsApi, "sendRequest").mockRejectedValue(refusal);
    const overview = vi.spyOn(friendsApi, "getOverview");
    const search = vi.spyOn(friendsApi, "search");
    useFriendsStore.getState().applyOverview(withFriend);
    useFriendsStore.getState().setSearchQuery("ali");
    await runRequestAction(createKeyedRunner(), { kind: "send", userId: "u2" });
    expect(overview).not.toHaveBeenCalled();
    expect(search).not.toHaveBeenCalled();
    expect(useFriendsStore.getState().friends).toEqual(withFriend.friends);
    expect(useToastStore.getState().toasts).toMatchObject([{ type: "error", message: translate("social.friendRequestSendFailed") }]);
  });
});
