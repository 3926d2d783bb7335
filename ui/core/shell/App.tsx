import { useEffect } from "react";

// The root view. The session, the workspace and the shell's set-up items hang off it.
export function App() {
  useEffect(() => {
    document.documentElement.dataset.ready = "true";
  }, []);
  return (
    <main className="app-root" aria-label="Quorvel">
      <h1>Quorvel</h1>
    </main>
  );
}
