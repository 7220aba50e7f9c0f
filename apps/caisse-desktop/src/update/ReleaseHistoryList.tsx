import { useTranslation } from "react-i18next";
import { useReleaseHistory } from "./releaseHistory";
import { ReleaseNotesText } from "./ReleaseNotesText";
import "./update.css";

export function ReleaseHistoryList() {
  const { t } = useTranslation();
  const { entries, isLoading } = useReleaseHistory();
  if (isLoading || entries.length === 0) return null;
  return (
    <section className="pz-release-history" data-testid="release-history">
      <h3 className="pz-update-caption">{t("update.history_label")}</h3>
      {entries.map((e) => (
        <div key={e.version} className="pz-release-history-entry" data-testid="release-history-entry">
          <div className="pz-release-history-version">
            <strong>{e.version}</strong>
            <span className="pz-hint">{e.date}</span>
          </div>
          <div className="pz-release-history-notes">
            <ReleaseNotesText notes={e.notes} details={e.details} />
          </div>
        </div>
      ))}
    </section>
  );
}
