import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { prepareTokenStore } from "../lib/bridge/hostTokenStore";
import { App } from "./App";
import { composeFeatures } from "./composition";
import { hubConnection } from "./liveConnection";
import { installInputGuards } from "./inputGuards";
import { installLinkGuard } from "./linkGuard";
import "./app.css";

composeFeatures();
installInputGuards();
installLinkGuard();

const container = document.getElementById("root");
if (!container) throw new Error("the page has no #root element");

// The token store must be settled before the root view restores the session from it.
void prepareTokenStore()
  .catch((error: unknown) => console.error("the credential store could not be prepared", error))
  .finally(() => {
    createRoot(container).render(
      <StrictMode>
        <App live={hubConnection} />
      </StrictMode>,
    );
  });
