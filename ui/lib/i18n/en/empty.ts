import type { empty as source } from "../tr/empty";
import type { Translation } from "../types";

export const empty: Translation<typeof source> = {
  "empty.kicker": "Mission deck",
  "empty.title": "You do not have a workspace yet",
  "empty.body": "Create a new server or join an existing community with an invite code to get the flow started.",
  "empty.addServer": "Add server",
};
