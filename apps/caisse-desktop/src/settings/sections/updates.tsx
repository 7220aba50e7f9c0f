import type { SettingsPageProps } from "../registry";
import { SettingsPlaceholder } from "./Placeholder";

// Placeholder until the updates settings are built; replace this file.
export default function UpdatesSettingsPage(_props: SettingsPageProps) {
  return <SettingsPlaceholder name="updates" />;
}
