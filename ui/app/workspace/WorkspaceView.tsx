import { useEffect } from "react";
import { useI18n } from "../../lib/i18n";
import { useNotificationStore } from "../../lib/stores/useNotificationStore";
import { useProfileStore } from "../../lib/stores/useProfileStore";
import { useUserPopoutStore } from "../../lib/stores/useUserPopoutStore";
import { ProfileViews } from "../../features/profiles";
import { openServer, refreshServerStructure } from "../../features/servers";
import { cancelSearch, setUserBlocked } from "../../features/social";
import { onResumed } from "../../lib/realtime";
import type { LiveConnection } from "../liveConnection";
import { useShellStore } from "../shellStore";
import { bootWorkspace } from "./boot";
import { catchUpWorkspace } from "./catchUp";
import { forgetCachedMembers } from "./navigation";
import { resumeVoiceRoom } from "./voiceResume";
import { useInviteMemberPreload, useWorkspaceSelectionRules } from "./selectionRules";
import { messageFromProfile } from "./conversationWiring";
import { WorkspaceLayout } from "./WorkspaceLayout";
import "./WorkspaceView.css";

function LoadingCard() {
  const { t } = useI18n();
  return (
    <div className="workspace-loading" role="status" aria-live="polite">
      <div className="workspace-loading-card">
        <p className="kicker">{t("app.page.loading.kicker")}</p>
        <h2>{t("app.page.loading.title")}</h2>
        <p className="muted">{t("app.page.loading.body")}</p>
        <p className="workspace-loading-status">
          <span className="pulse-dot" aria-hidden="true" />
          {t("app.page.loading.status")}
        </p>
      </div>
    </div>
  );
}

/** The signed-in app: loads on every appearance and stops live updates when it goes. */
export function WorkspaceView({ live }: { live: LiveConnection }) {
  const loading = useShellStore((s) => s.workspaceLoading);
  useWorkspaceSelectionRules();
  useInviteMemberPreload();

  useEffect(() => onResumed(() => void catchUpWorkspace(refreshServerStructure)), []);

  useEffect(() => {
    let current = true;
    const setLoading = useShellStore.getState().setWorkspaceLoading;
    setLoading(true);
    bootWorkspace(() => current, {
      startLive: live.start,
      openServer,
      resumeVoice: (servers) => resumeVoiceRoom(servers, openServer),
    })
      .catch((error: unknown) => console.error("[app] the workspace could not be prepared", error))
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
      setLoading(false);
      forgetCachedMembers();
      cancelSearch();
      // A card or profile left open belongs to this session, not to whoever signs in next.
      useUserPopoutStore.getState().closePopout();
      useProfileStore.getState().closeProfile();
      useNotificationStore.getState().reset();
      live.stop().catch((error: unknown) =>
        console.warn("[app] stopping the live connection failed", error),
      );
    };
  }, [live]);

  return (
    <div className="workspace">
      <WorkspaceLayout />
      <ProfileViews onSetBlocked={setUserBlocked} onSendMessage={messageFromProfile} />
      {loading && <LoadingCard />}
    </div>
  );
}
