import { useEffect, useSyncExternalStore } from "react";
import { listen } from "../../platform/events";
import { isInsideShell, isMobileDevice } from "../../platform/shell";
import { isTrainingMode } from "../../training";
import { getLanStatus, INITIAL_LAN_STATUS, setLanStatus, type LanDisplayStatus } from "../lanStatus";
import { getDisplayPrefs, subscribeDisplayPrefs } from "../prefs";
import { fetchLanStatus, startLanDisplay, stopLanDisplay } from "./commands";
import { getLanSettings, subscribeLanSettings } from "./settings";
import { wiringStepDone } from "../wiringSettled";

export const LAN_CLIENTS_EVENT = "customer-display:lan-clients";
export const KEEPER_POLL_MS = 10_000;

// The host's server outlives page reloads, so a fresh page does not know
// whether one runs: "unknown" stops it on the first run with tablets off.
let server: "unknown" | "started" | "stopped" = "unknown";

export function resetLanKeeperForTest(): void {
  server = "unknown";
}

const freshStatus = (): LanDisplayStatus => ({ ...INITIAL_LAN_STATUS, clients: [] });

function clientsOf(payload: unknown): LanDisplayStatus["clients"] | null {
  if (typeof payload !== "object" || payload === null) return null;
  const clients = (payload as { clients?: unknown }).clients;
  if (!Array.isArray(clients)) return null;
  const ok = clients.every(
    (c) => typeof c === "object" && c !== null && typeof (c as { id?: unknown }).id === "string" && typeof (c as { sinceMs?: unknown }).sinceMs === "number",
  );
  return ok ? (clients as LanDisplayStatus["clients"]) : null;
}

// Starts, watches and stops the LAN server for the page's life. A failed
// start is not retried here: the settings offer a retry, and any change of
// the switch, key or port tries again.
export function useLanDisplayKeeper(): void {
  const active = isInsideShell() && !isMobileDevice();
  const tablets = useSyncExternalStore(subscribeDisplayPrefs, () => getDisplayPrefs().tablets, () => false);
  const settings = useSyncExternalStore(subscribeLanSettings, getLanSettings, getLanSettings);

  useEffect(() => {
    if (!active) return;
    let current = true;
    let poll: ReturnType<typeof setInterval> | null = null;

    if (!tablets || isTrainingMode()) {
      if (server !== "stopped") {
        server = "stopped";
        setLanStatus(freshStatus());
        void stopLanDisplay().finally(() => wiringStepDone("lan"));
      } else {
        wiringStepDone("lan");
      }
    } else {
      server = "started";
      void startLanDisplay(settings.secret, settings.port).then((status) => {
        wiringStepDone("lan");
        if (!current || !status) return;
        setLanStatus(status);
        poll = setInterval(() => {
          void fetchLanStatus().then((s) => {
            if (current && s) setLanStatus(s);
          });
        }, KEEPER_POLL_MS);
      });
    }

    let unlisten: (() => void) | null = null;
    listen<unknown>(LAN_CLIENTS_EVENT, (payload) => {
      const clients = clientsOf(payload);
      if (current && clients && getLanStatus().running) setLanStatus({ ...getLanStatus(), clients });
    })
      .then((stop) => {
        if (current) unlisten = stop;
        else stop();
      })
      .catch(() => {});

    return () => {
      current = false;
      if (poll !== null) clearInterval(poll);
      unlisten?.();
    };
  }, [active, tablets, settings.secret, settings.port]);
}
