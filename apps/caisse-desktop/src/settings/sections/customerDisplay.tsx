import { DevicesSection } from "../../customer-display/lan/DevicesSection";
import type { SettingsPageProps } from "../registry";
import { DisplayContentSection } from "./customer-display/DisplayContentSection";
import { DisplayWindowSection } from "./customer-display/DisplayWindowSection";
import "./customer-display/page.css";

// The customer-display settings page: this computer's display window, the
// shop's tablets, then what every display of the shop says.
export default function CustomerDisplaySettingsPage(_props: SettingsPageProps) {
  return (
    <div className="pz-stack pz-display-settings" data-testid="customer-display-settings">
      <DisplayWindowSection />
      <DevicesSection />
      <DisplayContentSection />
    </div>
  );
}
