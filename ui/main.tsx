import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./core/shell/App";
import "./assets/app.css";

const container = document.getElementById("root");
if (!container) throw new Error("the page has no #root element");
createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
