import "../theme/theme.css";
import { createRoot } from "react-dom/client";

// The customer-facing page. Until the display screens arrive it shows the
// shop's welcome frame only.
function DisplayRoot() {
  return (
    <div className="pz-frame" data-testid="customer-display">
      <main className="pz-main" style={{ display: "grid", placeItems: "center" }}>
        <h1>Pelzo</h1>
      </main>
    </div>
  );
}

const container = document.getElementById("root");
if (container) createRoot(container).render(<DisplayRoot />);
