import { ServerSettingsDialog } from "../settings/ServerSettingsDialog";
import { InviteDialog } from "../invites/InviteDialog";
import { CreateOrJoinServerDialog } from "./CreateOrJoinServerDialog";
import { ServerExitDialog } from "./ServerExitDialog";

/** The dialogs that both the dock and the channel panel open; drawn once, with the dock. */
export function ServerDialogs() {
  return (
    <>
      <CreateOrJoinServerDialog />
      <ServerExitDialog />
      <ServerSettingsDialog />
      <InviteDialog />
    </>
  );
}
