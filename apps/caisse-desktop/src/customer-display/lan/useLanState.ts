import { useSyncExternalStore } from "react";
import { getLanStatus, type LanDisplayStatus } from "../lanStatus";
import { getLanPageState, subscribeLanPageState, type LanStartFailure } from "./pageState";

export interface LanView {
  status: LanDisplayStatus;
  startFailure: LanStartFailure;
  addressChanged: boolean;
}

let cached: LanView | null = null;
function snapshot(): LanView {
  const status = getLanStatus();
  const page = getLanPageState();
  if (!cached || cached.status !== status || cached.startFailure !== page.startFailure || cached.addressChanged !== page.addressChanged)
    cached = { status, startFailure: page.startFailure, addressChanged: page.addressChanged };
  return cached;
}

export function useLanView(): LanView {
  return useSyncExternalStore(subscribeLanPageState, snapshot, snapshot);
}
