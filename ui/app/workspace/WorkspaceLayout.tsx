import { useI18n } from "../../lib/i18n";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { ChannelPanel, MembersPanel, ServerDock, useServersUi } from "../../features/servers";
import { ConversationInbox, ConversationView, GroupPickerDialog, openDirectMessage } from "../../features/conversations";
import { setUserBlocked, SocialPanel } from "../../features/social";
import { useState } from "react";
import { ChannelContent } from "./ChannelContent";
import { conversationCalls, messageMember, openInvite, refreshFriends } from "./conversationWiring";
import { chooseVoiceChannel, goHome } from "./navigation";
import { Placeholder } from "./Placeholder";
import { UserDock } from "./UserDock";
import "./WorkspaceLayout.css";

function ServerWorkspaceColumns() {
  const { t } = useI18n();
  const activeId = useServerStore((s) => (s.servers.some((server) => server.id === s.activeServerId) ? s.activeServerId : null));

  if (activeId === null) {
    return (
      <>
        <aside className="workspace-column is-left">
          <Placeholder title={t("app.page.memberPlaceholder.title")} body={t("app.page.memberPlaceholder.body")} />
        </aside>
        <main className="workspace-column is-centre">
          <Placeholder kicker={t("empty.kicker")} title={t("empty.title")} body={t("empty.body")}>
            <button type="button" className="button is-primary" onClick={() => useServersUi.getState().openCreateOrJoin()}>
              {t("empty.addServer")}
            </button>
          </Placeholder>
        </main>
        <aside className="workspace-column is-right">
          <Placeholder
            kicker={t("app.page.channelPlaceholder.kicker")}
            title={t("app.page.channelPlaceholder.title")}
            body={t("app.page.channelPlaceholder.body")}
          />
        </aside>
      </>
    );
  }
  return (
    <>
      <aside className="workspace-column is-left">
        <MembersPanel serverId={activeId} onSetBlocked={setUserBlocked} onSendMessage={messageMember} />
      </aside>
      <main className="workspace-column is-centre">
        <ChannelContent />
      </main>
      <aside className="workspace-column is-right">
        <ChannelPanel onVoiceChannelChosen={chooseVoiceChannel} />
      </aside>
    </>
  );
}

function FriendsWorkspaceColumns() {
  const [creatingGroup, setCreatingGroup] = useState(false);
  return (
    <>
      <aside className="workspace-column is-left">
        <ConversationInbox />
      </aside>
      <main className="workspace-column is-centre">
        <ConversationView calls={conversationCalls} onOpenInvite={openInvite} onFriendsChanged={refreshFriends} />
      </main>
      <aside className="workspace-column is-right">
        <SocialPanel onCreateGroup={() => setCreatingGroup(true)} onOpenDirect={openDirectMessage} />
      </aside>
      {creatingGroup && <GroupPickerDialog mode="create" onClose={() => setCreatingGroup(false)} />}
    </>
  );
}

/** Three columns over a bottom rail with the same three columns. */
export function WorkspaceLayout() {
  const { t } = useI18n();
  const workspace = useWorkspaceStore((s) => s.activeWorkspace);
  return (
    <div className="workspace-grid">
      {workspace === "friends" ? <FriendsWorkspaceColumns /> : <ServerWorkspaceColumns />}
      <div className="workspace-rail is-left">
        <button type="button" className="notification-launcher" aria-label={t("notifications.center.aria")} disabled>
          <span aria-hidden="true">◔</span>
          {t("notifications.center.title")}
        </button>
      </div>
      <div className="workspace-rail is-centre"><ServerDock onHome={goHome} /></div>
      <div className="workspace-rail is-right">
        <UserDock />
      </div>
    </div>
  );
}
