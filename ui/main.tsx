import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { prepareTokenStore } from "./core/bridge/hostTokenStore";
import { App } from "./core/shell/App";
import { installInputGuards } from "./core/shell/inputGuards";
import { installLinkGuard } from "./core/shell/linkGuard";
import "./assets/app.css";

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
        <App />
      </StrictMode>,
    );
  });
