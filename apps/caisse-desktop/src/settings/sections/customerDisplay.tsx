import type { SettingsPageProps } from "../registry";
import { SettingsPlaceholder } from "./Placeholder";

// Placeholder until the customerDisplay settings are built; replace this file.
export default function CustomerDisplaySettingsPage(_props: SettingsPageProps) {
  return <SettingsPlaceholder name="customer-display" />;
}
