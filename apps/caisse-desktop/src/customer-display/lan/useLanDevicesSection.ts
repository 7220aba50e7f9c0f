import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { isInsideShell, isMobileDevice } from "../../platform/shell";
import { isTrainingMode } from "../../training";
import { setLanStatus, type LanDisplayStatus } from "../lanStatus";
import { getDisplayPrefs, saveDisplayPrefs, subscribeDisplayPrefs } from "../prefs";
import { fetchLanStatus, startLanDisplay } from "./commands";
import { setLanPageState, type LanStartFailure } from "./pageState";
import { getLanSettings, renewLanSecret } from "./settings";
import { useLanView } from "./useLanState";

export const SECTION_POLL_MS = 3000;

export const lanDevicesAvailable = (): boolean => isInsideShell() && !isMobileDevice() && !isTrainingMode();

export interface LanDevicesSection {
  available: boolean;
  on: boolean;
  setOn(value: boolean): void;
  status: LanDisplayStatus;
  startFailure: LanStartFailure;
  addressChanged: boolean;
  firewallHint: boolean;
  retry(): void;
  pairingOpen: boolean;
  openPairing(): void;
  closePairing(): void;
  confirmingDisconnect: boolean;
  askDisconnect(): void;
  cancelDisconnect(): void;
  disconnectAll(): void;
}

// Polls the status while shown and while on.
export function useLanStatusWhile(active: boolean, everyMs: number, onTick?: () => void): void {
  const tick = useRef(onTick);
  tick.current = onTick;
  useEffect(() => {
    if (!active) return;
    let live = true;
    const run = () => {
      tick.current?.();
      void fetchLanStatus().then((s) => {
        if (live && s) setLanStatus(s);
      });
    };
    run();
    const timer = setInterval(run, everyMs);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [active, everyMs]);
}

export function useLanDevicesSection(open: boolean): LanDevicesSection {
  const available = lanDevicesAvailable();
  const on = useSyncExternalStore(subscribeDisplayPrefs, () => getDisplayPrefs().tablets, () => false);
  const view = useLanView();
  const [switchedOn, setSwitchedOn] = useState(false);
  const [pairingOpen, setPairingOpen] = useState(false);
  const [confirmingDisconnect, setConfirming] = useState(false);

  useLanStatusWhile(open && available && on, SECTION_POLL_MS);

  const setOn = useCallback((value: boolean) => {
    setSwitchedOn(value);
    if (!value) setLanPageState({ addressChanged: false });
    saveDisplayPrefs({ ...getDisplayPrefs(), tablets: value });
  }, []);

  const retry = useCallback(() => {
    const { secret, port } = getLanSettings();
    void startLanDisplay(secret, port).then((s) => {
      if (s) setLanStatus(s);
    });
  }, []);

  return {
    available,
    on,
    setOn,
    status: view.status,
    startFailure: view.startFailure,
    addressChanged: view.addressChanged,
    firewallHint: on && switchedOn && view.status.clients.length === 0,
    retry,
    pairingOpen,
    openPairing: useCallback(() => {
      setLanPageState({ addressChanged: false });
      setPairingOpen(true);
    }, []),
    closePairing: useCallback(() => setPairingOpen(false), []),
    confirmingDisconnect,
    askDisconnect: useCallback(() => setConfirming(true), []),
    cancelDisconnect: useCallback(() => setConfirming(false), []),
    disconnectAll: useCallback(() => {
      setConfirming(false);
      renewLanSecret();
    }, []),
  };
}
