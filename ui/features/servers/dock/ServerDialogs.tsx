import { lazyView } from "../../../lib/ui/lazyView";
import { useServersUi } from "../serversUi";

const CreateOrJoinServerDialog = lazyView(() => import("./CreateOrJoinServerDialog").then((m) => m.CreateOrJoinServerDialog), {
  frame: "dialog",
});
const ServerExitDialog = lazyView(() => import("./ServerExitDialog").then((m) => m.ServerExitDialog), { frame: "dialog" });
const ServerSettingsDialog = lazyView(() => import("../settings/ServerSettingsDialog").then((m) => m.ServerSettingsDialog), {
  frame: "dialog",
});
const InviteDialog = lazyView(() => import("../invites/InviteDialog").then((m) => m.InviteDialog), { frame: "dialog" });

/**
 * The dialogs that both the dock and the channel panel open; drawn once, with the dock. Each
 * one's code loads the first time it opens.
 */
export function ServerDialogs() {
  const createOrJoin = useServersUi((s) => s.createOrJoinOpen);
  const exit = useServersUi((s) => s.exit !== null);
  const settings = useServersUi((s) => s.settingsServerId !== null);
  const invite = useServersUi((s) => s.inviteServerId !== null);
  return (
    <>
      {createOrJoin && <CreateOrJoinServerDialog />}
      {exit && <ServerExitDialog />}
      {settings && <ServerSettingsDialog />}
      {invite && <InviteDialog />}
    </>
  );
}
