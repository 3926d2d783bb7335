import { friendsApi } from "../../lib/api/friendsApi";
import { notificationApi } from "../../lib/api/notificationApi";
import { serverApi } from "../../lib/api/serverApi";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { useNotificationStore } from "../../lib/stores/useNotificationStore";
import { useReadStateStore } from "../../lib/stores/useReadStateStore";
import { useServerStore } from "../../lib/stores/useServerStore";

/**
 * What the workspace re-reads when the live connection is back after a loss (the open
 * channel's timeline catches up on its own): the notification centre with its counts, the
 * friends lists (requests and presence changes sent while the connection was down are lost), the
 * open server's whole snapshot through `refreshServer` (members, channels and roles may have
 * changed too), and the unread positions of every other server already loaded. Each read that
 * fails keeps what is shown; the next event or visit repairs it.
 */
export async function catchUpWorkspace(refreshServer: (serverId: string) => Promise<unknown>): Promise<void> {
  const servers = useServerStore.getState();
  const active = servers.activeServerId;
  const others = Object.keys(servers.channels).filter((id) => id !== active);
  await Promise.all([
    notificationApi
      .getCenter()
      .then((center) => useNotificationStore.getState().applyCenterSnapshot(center))
      .catch((error: unknown) => console.warn("[app] the notification centre could not be read again", error)),
    friendsApi
      .getOverview()
      .then((overview) => useFriendsStore.getState().applyOverview(overview))
      .catch((error: unknown) => console.warn("[app] the friends lists could not be read again", error)),
    active === null
      ? undefined
      : Promise.resolve(refreshServer(active)).catch((error: unknown) =>
          console.warn("[app] the open server could not be read again", error),
        ),
    ...others.map((serverId) =>
      serverApi
        .getChannelReadStates(serverId)
        .then((states) => {
          const textIds = (useServerStore.getState().channels[serverId] ?? []).filter((c) => c.type === "text").map((c) => c.id);
          useReadStateStore.getState().setServerSnapshots(textIds, Array.isArray(states) ? states : []);
        })
        .catch((error: unknown) => console.warn("[app] unread positions could not be read again", serverId, error)),
    ),
  ]);
}
