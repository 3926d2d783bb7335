import { useProfileStore } from "../../lib/stores/useProfileStore";
import { useUserPopoutStore } from "../../lib/stores/useUserPopoutStore";
import { lazyView } from "../../lib/ui/lazyView";
import type { SetBlocked } from "./BlockButton";
import type { SendMessage } from "./ProfileDialog";

const UserPopout = lazyView(() => import("./UserPopout").then((m) => m.UserPopout), { frame: "dialog" });
const ProfileDialog = lazyView(() => import("./ProfileDialog").then((m) => m.ProfileDialog), { frame: "dialog" });

/** The user card and the profile dialog, each fetched the first time someone opens one. */
export function ProfileViews({ onSetBlocked, onSendMessage }: { onSetBlocked: SetBlocked; onSendMessage: SendMessage }) {
  const popoutOpen = useUserPopoutStore((s) => s.popout !== null);
  const profileOpen = useProfileStore((s) => s.profile !== null);
  return (
    <>
      {popoutOpen && <UserPopout onSetBlocked={onSetBlocked} />}
      {profileOpen && <ProfileDialog onSetBlocked={onSetBlocked} onSendMessage={onSendMessage} />}
    </>
  );
}
