import { Suspense, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Notice } from "../components/fields";
import { goTo } from "../shell/routes";
import { setLeaveBlocker } from "../shell/leaveGuard";
import { SETTINGS_GROUPS, entriesWithDrafts, entryForSegment, visibleEntries, type SettingsEntry } from "./registry";
import { SaveScope, type SaveAllResult } from "./saveScope";
import { SaveScopeContext, useDirtySectionCount } from "./SaveScopeContext";
import { SettingsDraftsProvider, useSettingsDrafts } from "./drafts";
import { useSettingsViewer } from "./viewer";

export interface SettingsScreenProps {
  segment: string | null;
  updateInstallBlocked: boolean;
  onUpdateInstallingChange: (installing: boolean) => void;
}

const LEAVE_BLOCKER = "settings";

// The settings frame: the page list by group, the open page, and the bar
// that saves or discards every section with unsaved work.
export default function SettingsScreen(props: SettingsScreenProps) {
  const [scope] = useState(() => new SaveScope());
  return (
    <SaveScopeContext.Provider value={scope}>
      <SettingsDraftsProvider>
        <SettingsFrame scope={scope} {...props} />
      </SettingsDraftsProvider>
    </SaveScopeContext.Provider>
  );
}

function SettingsFrame({ scope, segment, updateInstallBlocked, onUpdateInstallingChange }: SettingsScreenProps & { scope: SaveScope }) {
  const { t } = useTranslation();
  const viewer = useSettingsViewer();
  const entries = visibleEntries(viewer);
  const entry = entryForSegment(entries, segment);
  const dirty = useDirtySectionCount(scope);
  const drafts = useSettingsDrafts();
  const draftKeys = drafts?.keys() ?? [];
  const heldDrafts = draftKeys.length;
  // Drafts kept by pages not open: the bar points at them, as the guard counts them.
  const elsewhere = entriesWithDrafts(entries, draftKeys, entry);
  const unsaved = dirty > 0 || heldDrafts > 0;
  const [result, setResult] = useState<SaveAllResult | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setLeaveBlocker(LEAVE_BLOCKER, unsaved);
  }, [unsaved]);
  useEffect(() => () => setLeaveBlocker(LEAVE_BLOCKER, false), []);

  // A page that installs reports it; leaving the page ends the report.
  useEffect(() => () => onUpdateInstallingChange(false), [entry?.key]);

  useEffect(() => {
    if (segment === null && entry) goTo({ screen: "settings", segment: entry.segment }, { replace: true });
  }, [segment, entry]);

  const saveAll = async () => {
    setSaving(true);
    setResult(null);
    const outcome = await scope.saveAll();
    setSaving(false);
    setResult(outcome);
    if (outcome.stoppedAt) {
      document.querySelector(`[data-save-section="${CSS.escape(outcome.stoppedAt)}"]`)?.scrollIntoView({ block: "nearest" });
    }
  };
  const discardAll = () => {
    scope.discardAll();
    // The drafts of pages not open too, and any the open page's sections left.
    drafts?.clear();
    setResult(null);
  };

  return (
    <div className="pz-settings" data-testid="settings-screen">
      <nav className="pz-settings-nav" aria-label={t("settingsFrame.title")}>
        <h1 className="pz-settings-title">{t("settingsFrame.title")}</h1>
        {SETTINGS_GROUPS.map((group) => {
          const inGroup = entries.filter((e) => e.group === group);
          if (inGroup.length === 0) return null;
          return (
            <div key={group} className="pz-settings-group" data-testid={`settings-group-${group}`}>
              <div className="pz-settings-group-title">{t(`settingsFrame.group_${group}`)}</div>
              {inGroup.map((e) => (
                <a
                  key={e.key}
                  href={`#/settings/${e.segment}`}
                  className="pz-settings-link"
                  aria-current={e === entry ? "page" : undefined}
                  data-testid={`settings-nav-${e.segment}`}
                >
                  {t(e.titleKey)}
                </a>
              ))}
            </div>
          );
        })}
      </nav>
      <div className="pz-settings-body">
        {(unsaved || result) && (
          <div className="pz-save-bar" data-testid="settings-save-bar">
            {dirty > 0 && <span className="pz-save-bar-text">{t("settingsFrame.unsaved", { count: dirty })}</span>}
            {elsewhere.length > 0 && (
              <span className="pz-save-bar-text" data-testid="settings-unsaved-elsewhere">
                {t("settingsFrame.unsaved_elsewhere", { count: elsewhere.length })}{" "}
                {elsewhere.map((e, i) => (
                  <span key={e.key}>
                    {i > 0 && ", "}
                    <a href={`#/settings/${e.segment}`} data-testid={`settings-unsaved-page-${e.segment}`}>
                      {t(e.titleKey)}
                    </a>
                  </span>
                ))}
              </span>
            )}
            {unsaved && (
              <Button onClick={discardAll} disabled={saving} data-testid="settings-discard-all">
                {t("settingsFrame.discard_all")}
              </Button>
            )}
            {dirty > 0 && (
              <Button variant="primary" onClick={() => void saveAll()} disabled={saving} data-testid="settings-save-all">
                {saving ? t("settingsFrame.saving") : t("settingsFrame.save_all")}
              </Button>
            )}
            {result && <SaveOutcome result={result} />}
          </div>
        )}
        {entry ? (
          <SettingsPage
            entry={entry}
            updateInstallBlocked={updateInstallBlocked}
            onUpdateInstallingChange={onUpdateInstallingChange}
          />
        ) : (
          <Notice tone="information" data-testid="settings-unknown-page">
            {t("settingsFrame.unknown_page")}
          </Notice>
        )}
      </div>
    </div>
  );
}

function SaveOutcome({ result }: { result: SaveAllResult }) {
  const { t } = useTranslation();
  if (result.stoppedAt === null) {
    return (
      <Notice tone="information" data-testid="settings-saved">
        {t("settingsFrame.saved_all", { count: result.saved })}
      </Notice>
    );
  }
  return (
    <Notice tone="error" data-testid="settings-save-stopped">
      {t(result.reason === "blocked" ? "settingsFrame.save_stopped_blocked" : "settingsFrame.save_stopped_failed", {
        count: result.saved,
      })}
    </Notice>
  );
}

function SettingsPage({ entry, ...pageProps }: { entry: SettingsEntry; updateInstallBlocked: boolean; onUpdateInstallingChange: (v: boolean) => void }) {
  const { t, i18n } = useTranslation();
  const Page = entry.component;
  // A description comes with its page's texts; until they exist there is none.
  const description = entry.descriptionKey && i18n.exists(entry.descriptionKey) ? t(entry.descriptionKey) : null;
  return (
    <div className="pz-settings-page" data-testid={`settings-page-${entry.segment}`}>
      {!entry.ownFrame && <h2 className="pz-settings-page-title">{t(entry.titleKey)}</h2>}
      {!entry.ownFrame && description && <p className="pz-hint pz-settings-page-description">{description}</p>}
      <Suspense fallback={<p className="pz-hint">{t("common.loading")}</p>}>
        <Page {...pageProps} />
      </Suspense>
    </div>
  );
}
