import { UpdatesSection } from "../../update";
import type { SettingsPageProps } from "../registry";

export default function UpdatesSettingsPage(props: SettingsPageProps) {
  return <UpdatesSection {...props} />;
}
