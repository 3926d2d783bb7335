// The design tokens and the shared controls come before every component's own sheet.
import "../lib/ui/styles/tokens.css";
import "../lib/ui/styles/base.css";
import "../lib/ui/styles/controls.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { prepareTokenStore } from "../lib/bridge/hostTokenStore";
import { currentLanguage, loadLanguage } from "../lib/i18n";
import { App } from "./App";
import { composeFeatures } from "./composition";
import { hubConnection } from "./liveConnection";
import { installInputGuards } from "./inputGuards";
import { installLinkGuard } from "./linkGuard";

composeFeatures();
installInputGuards();
installLinkGuard();

const container = document.getElementById("root");
if (!container) throw new Error("the page has no #root element");

// The token store must be settled before the root view restores the session from it, and
// the chosen language's texts must be in before the first screen, which would otherwise
// show in Turkish for a moment. A table that cannot be loaded leaves the Turkish texts.
const language = currentLanguage();
void Promise.all([
  prepareTokenStore().catch((error: unknown) => console.error("the credential store could not be prepared", error)),
  loadLanguage(language).catch((error: unknown) => console.error(`the ${language} texts could not be loaded`, error)),
]).finally(() => {
  createRoot(container).render(
    <StrictMode>
      <App live={hubConnection} />
    </StrictMode>,
  );
});
