import { useEffect, useRef, useState } from "react";
import { hostInvoke, hostListen, isDesktopHost } from "../../lib/bridge";
import { initialUpdateState, StartupUpdateFlow, type StartupUpdateState, type UpdaterHost } from "./startupUpdate";

const bridgeHost: UpdaterHost = {
  invoke: (command) => hostInvoke(command),
  listen: (event, handler) => hostListen(event, handler),
};

export interface StartupUpdate {
  state: StartupUpdateState;
  retry(): void;
  skip(): void;
}

/** The root view's update gate: runs the check once inside the desktop app, idle in a browser. */
export function useStartupUpdate(): StartupUpdate {
  const insideHost = isDesktopHost();
  const [state, setState] = useState(() => initialUpdateState(insideHost));
  const flowRef = useRef<StartupUpdateFlow | null>(null);

  useEffect(() => {
    if (!insideHost) return;
    const flow = new StartupUpdateFlow(bridgeHost, setState);
    flowRef.current = flow;
    void flow.run();
    return () => {
      flow.cancel();
      flowRef.current = null;
    };
  }, [insideHost]);

  return {
    state,
    retry: () => void flowRef.current?.run(),
    skip: () => flowRef.current?.skip(),
  };
}
