import { useTranslation } from "react-i18next";
import "./update.css";

// Percent 0–100, or null while the download's size is unknown.
export function UpdateProgress({ percent }: { percent: number | null }) {
  const { t } = useTranslation();
  const known = percent !== null;
  return (
    <div className="pz-update-progress" data-testid="update-progress">
      <div
        className="pz-update-bar"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={known ? percent : undefined}
      >
        <div
          className={`pz-update-bar-fill${known ? "" : " pz-update-bar-fill--unknown"}`}
          style={{ width: known ? `${percent}%` : "50%" }}
          data-testid="update-progress-fill"
        />
      </div>
      <p className="pz-update-progress-text" data-testid="update-progress-text">
        {known ? t("update.progress_percent", { percent }) : t("update.downloading_unknown")}
      </p>
      <p className="pz-hint">{t("update.installing_hint")}</p>
    </div>
  );
}
