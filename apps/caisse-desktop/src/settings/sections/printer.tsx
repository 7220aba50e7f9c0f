import type { SettingsPageProps } from "../registry";
import { SettingsPlaceholder } from "./Placeholder";

// Placeholder until the printer settings are built; replace this file.
export default function PrinterSettingsPage(_props: SettingsPageProps) {
  return <SettingsPlaceholder name="printer" />;
}
