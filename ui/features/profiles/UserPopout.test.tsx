import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userApi } from "../../lib/api/userApi";
import { translate } from "../../lib/i18n";
import type { UserNote } from "../../lib/records";
import { member, role } from "../../lib/stores/serverFixtures";
import { useProfileStore } from "../../lib/stores/useProfileStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useUserPopoutStore } from "../../lib/stores/useUserPopoutStore";
import { UserPopout } from "./UserPopout";

const roles = [1, 2, 3, 4, 5, 6].map((n) => role(`r${n}`, n, { name: `Role ${n}` }));

function openCard(left = 100) {
  useUserPopoutStore.getState().openPopout({
    userId: "bob",
    serverId: "s1",
    source: "member-list",
    anchorRect: { left, right: left + 80, top: 200, bottom: 220, width: 80, height: 20 },
  });
}

/** A save the test finishes by hand, so it can act while it runs. */
function heldSave() {
  let finish!: () => void;
  const save = vi.spyOn(userApi, "saveNote").mockImplementation(
    (_userId, content) => new Promise<UserNote>((resolve) => (finish = () => resolve({ content }))),
  );
  return { save, finish: () => act(async () => finish()) };
}

beforeEach(() => {
  useServerStore.getState().reset();
  useServerStore.getState().setMembers("s1", [member("bob", { displayName: "Bob", roleIds: roles.map((r) => r.id) })]);
  useServerStore.getState().setRoles("s1", roles);
  useProfileStore.getState().closeProfile();
  vi.spyOn(userApi, "getNote").mockResolvedValue({ content: "old" });
});
afterEach(() => {
  useUserPopoutStore.getState().closePopout();
  vi.restoreAllMocks();
});

async function shown() {
  render(<UserPopout onSetBlocked={vi.fn()} />);
  const note = screen.getByRole("textbox", { name: translate("members.popout.note") });
  await waitFor(() => expect(note).toHaveProperty("value", "old"));
  return note as HTMLTextAreaElement;
}

describe("UserPopout", () => {
  it("a press outside saves the note once and closes only when the save is done; Escape meanwhile sends nothing more", async () => {
    openCard();
    const note = await shown();
    const { save, finish } = heldSave();
    await userEvent.clear(note);
    await userEvent.type(note, "new");
    fireEvent.blur(note);
    fireEvent.pointerDown(document.body);
    fireEvent.keyDown(document, { key: "Escape" });
    expect(useUserPopoutStore.getState().popout).not.toBeNull();
    await finish();
    await waitFor(() => expect(useUserPopoutStore.getState().popout).toBeNull());
    expect(save.mock.calls).toEqual([["bob", "new"]]);
  });

  it("closing with the note unchanged sends nothing", async () => {
    openCard();
    await shown();
    const save = vi.spyOn(userApi, "saveNote");
    fireEvent.keyDown(document, { key: "Escape" });
    await waitFor(() => expect(useUserPopoutStore.getState().popout).toBeNull());
    expect(save).not.toHaveBeenCalled();
  });

  it("shows four of six roles until the rest are asked for, most senior first", async () => {
    openCard();
    await shown();
    const chips = () => screen.getAllByRole("listitem").map((li) => li.textContent);
    expect(chips()).toEqual(["Role 6", "Role 5", "Role 4", "Role 3"]);
    await userEvent.click(screen.getByRole("button", { name: translate("members.popout.moreRoles") }));
    expect(chips()).toHaveLength(6);
  });

  it("opens on the left of an anchor near the window's right edge", async () => {
    openCard(window.innerWidth - 120);
    await shown();
    const card = screen.getByRole("dialog");
    expect(parseFloat(card.style.left)).toBeLessThan(window.innerWidth - 120);
  });

  it("the avatar saves the note, then swaps the card for the full profile", async () => {
    openCard();
    const note = await shown();
    const { save, finish } = heldSave();
    await userEvent.type(note, "!");
    await userEvent.click(screen.getByRole("button", { name: translate("members.popout.fullProfile") }));
    expect(useProfileStore.getState().profile).toBeNull();
    await finish();
    await waitFor(() => expect(useProfileStore.getState().profile).toEqual({ userId: "bob", serverId: "s1" }));
    expect(useUserPopoutStore.getState().popout).toBeNull();
    expect(save).toHaveBeenCalledOnce();
  });

  it("takes the focus when it opens and gives it back to its opener on Escape", async () => {
    const opener = document.createElement("button");
    document.body.append(opener);
    opener.focus();
    openCard();
    await shown();
    expect(document.activeElement).toBe(screen.getByRole("dialog"));
    fireEvent.keyDown(document, { key: "Escape" });
    await waitFor(() => expect(document.activeElement).toBe(opener));
    opener.remove();
  });

  it("draws nothing for someone who is not in the server's loaded members", () => {
    useServerStore.getState().setMembers("s1", []);
    openCard();
    const { container } = render(<UserPopout onSetBlocked={vi.fn()} />);
    expect(container.innerHTML).toBe("");
  });
});
