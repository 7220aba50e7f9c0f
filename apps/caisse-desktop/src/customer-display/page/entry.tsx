import "../../theme/theme.css";
import "./page.css";
import { createRoot } from "react-dom/client";
import { isInsideShell } from "../../platform/shell";
import { CustomerDisplayApp } from "./App";
import { LanDisplayRoot } from "./lan-root";
import { openDisplayLink } from "./link";
import { IdentifyScreen, identifyRequest } from "./screens/Identify";

// The customer-facing page: the identify screen, the LAN tablet root, or the
// display over the link chosen for where it runs.
const container = document.getElementById("root");
if (!container) throw new Error("Root element not found");
const root = createRoot(container);

const identify = identifyRequest(window.location.search);
if (identify) {
  root.render(<IdentifyScreen number={identify.number} label={identify.label} />);
} else if (!isInsideShell() && window.location.pathname === "/ecran") {
  root.render(<LanDisplayRoot />);
} else {
  root.render(<CustomerDisplayApp link={openDisplayLink()} />);
}
