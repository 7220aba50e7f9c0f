import { DevicesSection } from "../../customer-display/lan/DevicesSection";
import type { SettingsPageProps } from "../registry";
import { SettingsPlaceholder } from "./Placeholder";

// Placeholder until the customerDisplay settings are built; replace this file
// and keep <DevicesSection /> between the monitor and content sections.
export default function CustomerDisplaySettingsPage(_props: SettingsPageProps) {
  return (
    <div className="pz-stack">
      <SettingsPlaceholder name="customer-display" />
      <DevicesSection />
    </div>
  );
}
