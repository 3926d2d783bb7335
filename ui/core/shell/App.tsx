import { useEffect, useState } from "react";
import { SignedInPlaceholder } from "./SignedInPlaceholder";
import { restoreSession } from "../session/restoreSession";
import { SignInView } from "../session/SignInView";
import { useAuthStore } from "../stores/useAuthStore";

// The root view: restores a stored session once, then shows the sign-in view or the workspace.
export function App() {
  const [restored, setRestored] = useState(false);
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);

  useEffect(() => {
    document.documentElement.dataset.ready = "true";
  }, []);

  useEffect(() => {
    let live = true;
    void restoreSession().then(() => {
      if (live) setRestored(true);
    });
    return () => {
      live = false;
    };
  }, []);

  if (!restored) return <main className="app-root" aria-label="Quorvel" aria-busy="true" />;
  return isAuthenticated ? <SignedInPlaceholder /> : <SignInView />;
}
