import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { isInsideShell } from "../../../platform/shell";
import {
  getDisplayWindowStatus,
  identifyMonitors,
  listMonitors,
  openBrowserDisplay,
  subscribeDisplayWindowStatus,
  type DisplayWindowStatus,
} from "../../../customer-display/displayWindow";
import { CHECK_EVERY_MS, IDENTIFY_SHOWN_MS, monitorLabel, type MonitorInfo, type NamedRect } from "../../../customer-display/placement";
import { getDisplayPrefs, saveDisplayPrefs, type CustomerDisplayPrefs } from "../../../customer-display/prefs";
import { useDisplayPrefs } from "../../../customer-display/windowDriver";

export interface DisplayWindowDraft {
  enabled: boolean;
  monitor: NamedRect | null;
  placement: "fullscreen" | "window";
}

const draftOf = (p: CustomerDisplayPrefs): DisplayWindowDraft => ({
  enabled: p.enabled,
  monitor: p.monitor,
  placement: p.placement,
});
const text = (d: DisplayWindowDraft) => JSON.stringify(draftOf({ ...d, tablets: false }));

export interface DisplayWindowSettings {
  mode: "native" | "browser";
  draft: DisplayWindowDraft;
  setEnabled(enabled: boolean): void;
  setMonitor(monitor: NamedRect | null): void;
  setPlacement(placement: "fullscreen" | "window"): void;
  dirty: boolean;
  save(): void;
  discard(): void;
  monitors: MonitorInfo[] | null;
  till: NamedRect | null;
  status: DisplayWindowStatus;
  identifying: boolean;
  identify(): void;
  openInBrowser(): void;
  browserBlocked: boolean;
}

export function useDisplayWindowSettings(open: boolean): DisplayWindowSettings {
  const { t } = useTranslation();
  const mode = isInsideShell() ? "native" : "browser";
  const stored = useDisplayPrefs();
  const [draft, setDraft] = useState<DisplayWindowDraft>(() => draftOf(stored));
  // The draft follows the stored value while the operator has not changed it.
  const previous = useRef(stored);
  useEffect(() => {
    const before = previous.current;
    previous.current = stored;
    setDraft((d) => (text(d) === text(draftOf(before)) ? draftOf(stored) : d));
  }, [stored]);

  const [monitors, setMonitors] = useState<MonitorInfo[] | null>(null);
  const [till, setTill] = useState<NamedRect | null>(null);
  useEffect(() => {
    if (mode !== "native" || !open) return;
    let live = true;
    const list = () =>
      listMonitors().then(
        (r) => {
          if (!live) return;
          setMonitors(r.monitors);
          setTill(r.till);
        },
        (e: unknown) => {
          console.warn("customer display: monitor list failed", e);
          if (live) setMonitors((m) => m ?? []);
        },
      );
    void list();
    const timer = setInterval(list, CHECK_EVERY_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [mode, open]);

  const status = useSyncExternalStore(subscribeDisplayWindowStatus, getDisplayWindowStatus, getDisplayWindowStatus);
  const dirty = text(draft) !== text(draftOf(stored));

  const save = useCallback(() => {
    if (!dirty) return;
    const current = getDisplayPrefs();
    saveDisplayPrefs({ ...current, enabled: draft.enabled, monitor: draft.monitor, placement: draft.placement });
    setDraft(draftOf(getDisplayPrefs()));
  }, [dirty, draft]);
  const discard = useCallback(() => setDraft(draftOf(getDisplayPrefs())), []);

  const [identifying, setIdentifying] = useState(false);
  const identify = useCallback(() => {
    if (identifying || !monitors) return;
    setIdentifying(true);
    identifyMonitors(monitors, (m) => monitorLabel(m, till, t)).catch((e: unknown) =>
      console.warn("customer display: identify failed", e),
    );
    setTimeout(() => setIdentifying(false), IDENTIFY_SHOWN_MS);
  }, [identifying, monitors, till, t]);

  const [browserBlocked, setBrowserBlocked] = useState(false);
  const openInBrowser = useCallback(() => setBrowserBlocked(!openBrowserDisplay()), []);

  return {
    mode,
    draft,
    setEnabled: (enabled) => setDraft((d) => ({ ...d, enabled })),
    setMonitor: (monitor) => setDraft((d) => ({ ...d, monitor })),
    setPlacement: (placement) => setDraft((d) => ({ ...d, placement })),
    dirty,
    save,
    discard,
    monitors,
    till,
    status,
    identifying,
    identify,
    openInBrowser,
    browserBlocked,
  };
}
