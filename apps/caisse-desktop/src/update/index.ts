export { appVersion, checkForUpdate, installUpdate, restartApp, type PendingUpdate, type ProgressCallback } from "./service";
export { useAppUpdate, type AppUpdate, type AppUpdateStatus } from "./useAppUpdate";
export { useUpdatePrompt, type UpdatePromptInput, type UpdatePromptState } from "./useUpdatePrompt";
export { useUpdateRequired } from "./useUpdateRequired";
export { fetchReleaseHistory, useReleaseHistory } from "./releaseHistory";
export {
  buildReleaseDigest,
  parseReleaseNoteLine,
  shortVersionLabel,
  type ReleaseDigest,
  type ReleaseHistoryEntry,
} from "./releaseNotes";
export { UpdateBadge } from "./UpdateBadge";
export { UpdatePrompt } from "./UpdatePrompt";
export { UpdateProgress } from "./UpdateProgress";
export { UpdateRequiredDialog } from "./UpdateRequiredDialog";
export { UpdatesSection } from "./UpdatesSection";
export { ReleaseHistoryList } from "./ReleaseHistoryList";
export { UpdateNotes } from "./UpdateNotes";
export { ReleaseDigestView } from "./ReleaseDigestView";
export { ReleaseNotesText } from "./ReleaseNotesText";
