import { useEffect, useRef, useSyncExternalStore } from "react";
import { useQuery } from "@tanstack/react-query";
import { QueryKeys } from "../api/queryKeys";
import { apiJson } from "../api/client";
import { useAuthToken } from "../api/session";
import { isInsideShell, isMobileDevice } from "../platform/shell";
import { isTrainingMode } from "../training";
import { CustomerDisplayController } from "./controller";
import { openLanTillLink, openTillLink } from "./links";
import { toDisplaySettings, type CustomerDisplayRecordInput } from "./screenBuilder";

// The page's one controller and the ways screens reach it. Training mode and
// the mobile check are fixed for a page's life (entering training reloads).

let controller: CustomerDisplayController | null = null;

export function getDisplayController(): CustomerDisplayController | null {
  if (isMobileDevice()) return null;
  if (controller === null) {
    const training = isTrainingMode();
    controller = new CustomerDisplayController(openTillLink(isInsideShell() && !training ? [openLanTillLink()] : []));
    // The display stays on its welcome screen for the whole training session.
    if (training) controller.idle();
  }
  return controller;
}

export function activeDisplayController(): CustomerDisplayController | null {
  return isTrainingMode() ? null : getDisplayController();
}

export function withDisplay<T>(callback: (controller: CustomerDisplayController) => T, fallback: T): T {
  const active = activeDisplayController();
  if (active === null) return fallback;
  try {
    return callback(active);
  } catch {
    return fallback;
  }
}

/** Drops the page's controller, as a reload would. */
export function resetDisplayControllerForTest(): void {
  controller?.dispose();
  controller = null;
}

const noSubscription = () => () => {};

export function useDisplayPresent(): boolean {
  const active = activeDisplayController();
  return useSyncExternalStore(
    active ? (listener) => active.subscribePresence(listener) : noSubscription,
    () => active?.isDisplayPresent() ?? false,
    () => false,
  );
}

export async function fetchCustomerDisplayRecord(token: string | null): Promise<CustomerDisplayRecordInput | null> {
  const body = await apiJson<unknown>("/establishments/me/customer-display", { token });
  return typeof body === "object" && body !== null && !Array.isArray(body) ? (body as CustomerDisplayRecordInput) : null;
}

export const customerDisplaySettingsQuery = (token: string | null) => ({
  queryKey: QueryKeys.customerDisplaySettings(token),
  queryFn: () => fetchCustomerDisplayRecord(token),
});

/** The shop's display record: undefined while loading, null when the read failed. */
export function useCustomerDisplaySettings(): CustomerDisplayRecordInput | null | undefined {
  const token = useAuthToken();
  const query = useQuery({ ...customerDisplaySettingsQuery(token), enabled: token !== null });
  if (query.isError) return null;
  return query.data;
}

export function useDisplaySettingsFeed(token: string | null, signedIn: boolean): void {
  const enabled = signedIn && token !== null;
  const query = useQuery({ ...customerDisplaySettingsQuery(token), enabled });
  const record = enabled && !query.isError ? query.data : undefined;
  const mapped = enabled ? JSON.stringify(toDisplaySettings(record ?? null)) : null;
  const last = useRef<string | null>(null);
  useEffect(() => {
    if (mapped === null || mapped === last.current) return;
    last.current = mapped;
    try {
      activeDisplayController()?.setSettings(JSON.parse(mapped));
    } catch {
      /* the display keeps the last settings */
    }
  }, [mapped]);
}
