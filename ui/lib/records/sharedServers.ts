import { compareText } from "../i18n";
import type { Server, ServerMember } from "./servers";

/** The user's servers whose loaded member lists hold the person, each once, by name. */
export function sharedServers(
  servers: readonly Server[],
  members: Readonly<Record<string, readonly ServerMember[] | undefined>>,
  userId: string,
): Server[] {
  const seen = new Set<string>();
  return servers
    .filter((server) => {
      if (seen.has(server.id)) return false;
      seen.add(server.id);
      return (members[server.id] ?? []).some((m) => m.userId === userId);
    })
    .sort((a, b) => compareText(a.name, b.name));
}

/**
 * The shared servers in a few words; these texts are the same in every language: none, one
 * name, "A ve B", or the first two names and how many more ("A, B +2").
 */
export function sharedServerLabel(shared: readonly Pick<Server, "name">[]): string {
  const [first, second] = shared;
  if (!first) return "Ortak sunucu yok";
  if (!second) return first.name;
  if (shared.length === 2) return `${first.name} ve ${second.name}`;
  return `${first.name}, ${second.name} +${shared.length - 2}`;
}
