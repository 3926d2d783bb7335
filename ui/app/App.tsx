import { useEffect, useState, type ReactNode } from "react";
import { useI18n } from "../lib/i18n";
import { restoreSession, SignInView } from "../features/session";
import { useAuthStore } from "../lib/stores/useAuthStore";
import { ConnectionBanner } from "./ConnectionBanner";
import { useExternalLinkStore } from "../lib/stores/useExternalLinkStore";
import { lazyView } from "../lib/ui/lazyView";
import type { LiveConnection } from "./liveConnection";
import {
  useHostDeepLinks,
  usePageAddressIntake,
  usePendingInviteOnSignIn,
  useTrayActions,
  useTrayMirror,
} from "./rootSetup";
import { TitleBar } from "./TitleBar";
import { ToastStack } from "./ToastStack";
import { UpdateScreen } from "./update/UpdateScreen";
import { useStartupUpdate } from "./update/useStartupUpdate";
import { WorkspaceView } from "./workspace/WorkspaceView";
import "./App.css";

const ExternalLinkDialog = lazyView(() => import("./ExternalLinkDialog").then((m) => m.ExternalLinkDialog), { frame: "dialog" });

/** The root view: the frame, the update gate, then the sign-in view or the workspace. */
export function App({ live }: { live: LiveConnection }) {
  const [restored, setRestored] = useState(false);
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);
  const update = useStartupUpdate();
  const { locale } = useI18n();
  const linkPending = useExternalLinkStore((s) => s.pendingLink !== null);

  useEffect(() => {
    document.documentElement.dataset.ready = "true";
  }, []);

  // Case rules (upper-casing "i"), hyphenation and screen readers follow the page's language.
  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);

  useEffect(() => {
    let live = true;
    void restoreSession().then(() => {
      if (live) setRestored(true);
    });
    return () => {
      live = false;
    };
  }, []);

  useTrayMirror();
  usePageAddressIntake();
  useHostDeepLinks();
  usePendingInviteOnSignIn();
  useTrayActions();

  let stage: ReactNode;
  if (update.state.phase !== "idle") stage = <UpdateScreen update={update} />;
  else if (!restored) stage = null;
  else stage = isAuthenticated ? <WorkspaceView live={live} /> : <SignInView />;

  return (
    <div className="app-shell">
      <TitleBar />
      {isAuthenticated && update.state.phase === "idle" && <ConnectionBanner live={live} />}
      <div className={isAuthenticated ? "app-stage is-workspace" : "app-stage"} aria-busy={!restored}>
        {stage}
      </div>
      {linkPending && <ExternalLinkDialog />}
      <ToastStack />
    </div>
  );
}
