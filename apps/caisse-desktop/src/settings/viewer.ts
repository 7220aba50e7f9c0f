import { useViewer } from "../team/viewer";

/** The settings screen's view of the signed-in user. */
export interface SettingsViewer {
  isOwner: boolean;
}

export function useSettingsViewer(): SettingsViewer {
  const viewer = useViewer();
  return { isOwner: viewer?.isOwner === true };
}
