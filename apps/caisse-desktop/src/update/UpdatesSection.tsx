import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../components/Button";
import { Notice } from "../components/Notice";
import { buildId, releaseChannel } from "../buildSettings";
import { isMobileDevice } from "../platform/shell";
import { ReleaseHistoryList } from "./ReleaseHistoryList";
import { UpdateProgress } from "./UpdateProgress";
import { useAppUpdate } from "./useAppUpdate";
import "./update.css";

function isStaging(): boolean {
  try {
    return releaseChannel() === "staging";
  } catch {
    return false;
  }
}

export interface UpdatesSectionProps {
  // Installing must wait: the ticket is not calm or the till is busy.
  updateInstallBlocked: boolean;
  onUpdateInstallingChange: (installing: boolean) => void;
}

// The settings page: its own flow, no check until asked.
export function UpdatesSection({ updateInstallBlocked, onUpdateInstallingChange }: UpdatesSectionProps) {
  const { t } = useTranslation();
  const flow = useAppUpdate();
  const { status, pending, installedVersion } = flow;
  const installing = status === "installing";

  // The frame may hand a new callback on every render; only changes count.
  const report = useRef(onUpdateInstallingChange);
  report.current = onUpdateInstallingChange;
  useEffect(() => {
    report.current(installing);
  }, [installing]);
  useEffect(() => () => report.current(false), []);

  const build = buildId();
  return (
    <section className="pz-updates-section" data-testid="updates-section">
      {installedVersion !== null && (
        <p className="pz-updates-version">
          <span>{t("update.current_version_label")}</span>{" "}
          <code data-testid="updates-installed-version">
            {installedVersion}
            {build ? ` · ${build}` : ""}
          </code>
        </p>
      )}
      {isStaging() && (
        <span className="pz-update-staging" data-testid="updates-staging">
          {t("update.staging_badge")}
        </span>
      )}
      {isMobileDevice() ? (
        <Notice tone="information" data-testid="updates-store-managed">
          {t("update.store_managed")}
        </Notice>
      ) : (
        <div className="pz-updates-controls">
          <div>
            <Button
              disabled={status === "checking" || installing}
              data-testid="updates-check"
              onClick={() => void flow.check()}
            >
              {status === "checking" ? t("update.checking") : t("update.check_button")}
            </Button>
          </div>
          {status === "up_to_date" && <p data-testid="updates-up-to-date">{t("update.up_to_date")}</p>}
          {status === "error" && (
            <Notice tone="error" data-testid="updates-error">
              {pending ? t("update.install_error") : t("update.check_error")}
            </Notice>
          )}
          {installing && <UpdateProgress percent={flow.progress} />}
          {pending && !installing && (
            <div className="pz-updates-available" data-testid="updates-available">
              <p>{t("update.available_message", { version: pending.version, current: pending.currentVersion })}</p>
              {updateInstallBlocked && (
                <p className="pz-update-blocked" role="status" data-testid="updates-install-blocked">
                  {t("update.install_blocked_ticket")}
                </p>
              )}
              <Button
                variant="primary"
                softDisabled={updateInstallBlocked}
                data-testid="updates-install"
                onClick={() => {
                  if (!updateInstallBlocked) void flow.install();
                }}
              >
                {t("update.install_button")}
              </Button>
            </div>
          )}
        </div>
      )}
      <ReleaseHistoryList />
    </section>
  );
}
