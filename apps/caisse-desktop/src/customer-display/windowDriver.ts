import { useEffect, useRef, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { isInsideShell, isMobileDevice } from "../platform/shell";
import { CHECK_EVERY_MS } from "./placement";
import { checkDisplayWindow, closeDisplayWindow, setDisplayWindowStatus } from "./displayWindow";
import { getDisplayPrefs, subscribeDisplayPrefs, type CustomerDisplayPrefs } from "./prefs";
import { wiringStepDone } from "./wiringSettled";

export function useDisplayPrefs(): CustomerDisplayPrefs {
  return useSyncExternalStore(subscribeDisplayPrefs, getDisplayPrefs, getDisplayPrefs);
}

// Keeps the customer's window where the preferences say, for the page's life:
// checked at once on each change, then every few seconds, so an unplugged
// monitor closes it and a monitor plugged back brings it back.
export function useDisplayWindowDriver(): void {
  const { t } = useTranslation();
  const prefs = useDisplayPrefs();
  const active = isInsideShell() && !isMobileDevice();
  const monitorKey = JSON.stringify(prefs.monitor);
  const title = useRef("");
  title.current = t("displaySettings.window_title");

  useEffect(() => {
    if (!active) return;
    if (!getDisplayPrefs().enabled) {
      setDisplayWindowStatus({ kind: "off" });
      closeDisplayWindow()
        .catch((e: unknown) => console.warn("customer display: close failed", e))
        .finally(() => wiringStepDone("window"));
      return;
    }
    const check = () => checkDisplayWindow(getDisplayPrefs, () => title.current);
    void check().finally(() => wiringStepDone("window"));
    const timer = setInterval(() => void check(), CHECK_EVERY_MS);
    return () => clearInterval(timer);
  }, [active, prefs.enabled, monitorKey, prefs.placement]);
}
