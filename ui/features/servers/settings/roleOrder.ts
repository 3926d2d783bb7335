/**
 * Moves the role at `from` to drop slot `slot` of the sorted non-default roles (slot i is
 * before role i, slot n after the last). The first `locked` roles are those the user cannot
 * manage; no slot above them is accepted. Gives the new id order, or null when nothing moves.
 */
export function reorderRoleIds(ids: readonly string[], locked: number, from: number, slot: number): string[] | null {
  if (from < locked || from >= ids.length) return null;
  let target = Math.min(Math.max(slot, locked), ids.length);
  const next = ids.slice();
  const [moved] = next.splice(from, 1);
  if (from < target) target -= 1;
  next.splice(target, 0, moved!);
  return next.every((id, i) => id === ids[i]) ? null : next;
}
