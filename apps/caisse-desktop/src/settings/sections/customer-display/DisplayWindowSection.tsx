import { useTranslation } from "react-i18next";
import { Button, Notice, SegmentedChoice, Switch } from "../../../components/fields";
import { LabelledField } from "../../../components/LabelledField";
import { monitorLabel, monitorValue, sameGeometry } from "../../../customer-display/placement";
import type { DisplayWindowStatus } from "../../../customer-display/displayWindow";
import { SectionCard } from "../../SectionCard";
import { useSaveSection } from "../../SaveScopeContext";
import { useDisplayWindowSettings } from "./useDisplayWindowSettings";

export const DISPLAY_WINDOW_SECTION_ID = "customer-display";
const AUTO = "auto";

// Which monitor of this computer shows the customer display, and how.
export function DisplayWindowSection() {
  const { t } = useTranslation();
  const model = useDisplayWindowSettings(true);
  const native = model.mode === "native";
  useSaveSection({
    id: DISPLAY_WINDOW_SECTION_ID,
    order: 1,
    dirty: native && model.dirty,
    save: async () => {
      model.save();
      return true;
    },
    discard: model.discard,
  });

  if (!native) {
    return (
      <SectionCard title={t("displaySettings.title")} data-testid="customer-display-section">
        <div className="pz-stack">
          <p className="pz-hint">{t("displaySettings.browser_note")}</p>
          <Button onClick={model.openInBrowser} data-testid="customer-display-open">
            {t("displaySettings.browser_open")}
          </Button>
          {model.browserBlocked && (
            <Notice tone="error" data-testid="customer-display-blocked">
              {t("displaySettings.browser_blocked")}
            </Notice>
          )}
        </div>
      </SectionCard>
    );
  }

  const { draft, monitors, till } = model;
  const saved = draft.monitor;
  const choices = (monitors ?? []).filter((m) => !till || !sameGeometry(m, till));
  const savedListed = saved !== null && choices.some((m) => sameGeometry(m, saved));
  const selectValue = saved === null ? AUTO : monitorValue(saved);
  const pick = (value: string) => {
    if (value === AUTO) return model.setMonitor(null);
    const m = choices.find((c) => monitorValue(c) === value);
    if (m) model.setMonitor({ name: m.name, x: m.x, y: m.y, width: m.width, height: m.height });
  };

  return (
    <SectionCard
      title={t("displaySettings.title")}
      saveSection={DISPLAY_WINDOW_SECTION_ID}
      data-testid="customer-display-section"
    >
      <div className="pz-stack">
        <Switch
          label={t("displaySettings.enable_label")}
          hint={t("displaySettings.enable_description")}
          checked={draft.enabled}
          onChange={model.setEnabled}
          data-testid="customer-display-enabled"
        />
        {draft.enabled && (
          <LabelledField
            label={t("displaySettings.placement_label")}
            hint={t(`displaySettings.placement_${draft.placement}_hint`)}
          >
            {() => (
              <SegmentedChoice
                aria-label={t("displaySettings.placement_label")}
                options={[
                  { value: "fullscreen", label: t("displaySettings.placement_fullscreen") },
                  { value: "window", label: t("displaySettings.placement_window") },
                ]}
                value={draft.placement}
                onChange={model.setPlacement}
                data-testid="customer-display-placement"
              />
            )}
          </LabelledField>
        )}
        {draft.enabled && draft.placement === "window" && (
          <p className="pz-hint" data-testid="customer-display-window-note">
            {t("displaySettings.window_note")}
          </p>
        )}
        {draft.enabled && draft.placement === "fullscreen" && monitors === null && (
          <p className="pz-hint" data-testid="customer-display-monitor-loading">
            {t("displaySettings.monitor_loading")}
          </p>
        )}
        {draft.enabled && draft.placement === "fullscreen" && monitors !== null && monitors.length >= 2 && (
          <div className="pz-row pz-display-monitor-row">
            <LabelledField label={t("displaySettings.monitor_label")} hint={t("displaySettings.monitor_hint")}>
              {(id) => (
                <select
                  id={id}
                  value={selectValue}
                  onChange={(e) => pick(e.target.value)}
                  data-testid="customer-display-monitor"
                >
                  <option value={AUTO}>{t("displaySettings.monitor_auto")}</option>
                  {choices.map((m) => (
                    <option key={monitorValue(m)} value={monitorValue(m)}>
                      {monitorLabel(m, till, t)}
                    </option>
                  ))}
                  {saved !== null && !savedListed && (
                    <option value={monitorValue(saved)}>
                      {t("displaySettings.monitor_unplugged", { width: saved.width, height: saved.height })}
                    </option>
                  )}
                </select>
              )}
            </LabelledField>
            <Button onClick={model.identify} disabled={model.identifying} data-testid="customer-display-identify">
              {t("displaySettings.identify")}
            </Button>
          </div>
        )}
        {draft.enabled && draft.placement === "fullscreen" && monitors !== null && monitors.length === 1 && (
          <Notice tone="information" data-testid="customer-display-single">
            <strong>{t("displaySettings.single_title")}</strong>
            <div>{t("displaySettings.single_body")}</div>
          </Notice>
        )}
        {!model.dirty && <StatusLine status={model.status} />}
      </div>
    </SectionCard>
  );
}

function StatusLine({ status }: { status: DisplayWindowStatus }) {
  const { t } = useTranslation();
  if (status.kind === "shown")
    return (
      <Notice tone="information" data-testid="customer-display-status">
        {t("displaySettings.status_shown", { number: status.screen })}
      </Notice>
    );
  if (status.kind === "missing")
    return (
      <Notice tone="error" data-testid="customer-display-status">
        {t("displaySettings.status_missing")}
      </Notice>
    );
  if (status.kind === "choose")
    return (
      <Notice tone="information" data-testid="customer-display-status">
        {t("displaySettings.status_choose")}
      </Notice>
    );
  return null;
}
