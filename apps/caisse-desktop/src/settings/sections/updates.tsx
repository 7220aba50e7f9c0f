import { UpdatesSection } from "../../update/UpdatesSection";
import type { SettingsPageProps } from "../registry";

export default function UpdatesSettingsPage(props: SettingsPageProps) {
  return <UpdatesSection {...props} />;
}
