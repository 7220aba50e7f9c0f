import { useTranslation } from "react-i18next";
import "./update.css";

function DownloadIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden focusable="false">
      <path d="M8 2v8m0 0 3-3m-3 3L5 7M3 13h10" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
    </svg>
  );
}

export function UpdateBadge({ onOpen }: { onOpen: () => void }) {
  const { t } = useTranslation();
  return (
    <button type="button" className="pz-button pz-update-badge" data-testid="update-badge" onClick={onOpen}>
      <DownloadIcon />
      {t("update.badge")}
    </button>
  );
}
