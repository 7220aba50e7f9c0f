import { useCallback, useEffect, useRef, useState } from "react";
import { currentSnooze, forgetPageSnooze, isSnoozed, snoozeFor, type UpdateSnooze } from "./snooze";
import { useAppUpdate, type AppUpdateStatus } from "./useAppUpdate";
import type { PendingUpdate } from "./service";

export const CHECK_SPACING_MS = 30_000;
export const BACKGROUND_CHECK_MS = 21_600_000;
const SNOOZE_CLOCK_MS = 60_000;

/** Registers a listener for the backend's "a release is out" message; answers its remover. */
export type AvailableSubscription = (listener: () => void) => () => void;

export interface UpdatePromptInput {
  signedIn: boolean;
  // The ticket is empty and no payment is under way.
  calm: boolean;
  blocked: boolean;
  onAvailable?: AvailableSubscription;
}

export interface UpdatePromptState {
  open: boolean;
  badgeVisible: boolean;
  pending: PendingUpdate | null;
  status: AppUpdateStatus;
  progress: number | null;
  installBlocked: boolean;
  installing: boolean;
  openPrompt(): void;
  later(): void;
  install(): void;
}

const noSubscription: AvailableSubscription = () => () => undefined;

// The page runs one background controller, remounted with the signed-in
// frame; the time of its last check outlives a sign-out.
const backgroundChecks: { current: number | null } = { current: null };

/** Forgets the last background check and snooze, as a new page would. */
export function forgetPageState(): void {
  backgroundChecks.current = null;
  forgetPageSnooze();
}

export function useUpdatePrompt({ signedIn, calm, blocked, onAvailable = noSubscription }: UpdatePromptInput): UpdatePromptState {
  const flow = useAppUpdate();
  const { check } = flow;

  // At most one background check per spacing window, counted from its start;
  // requests inside the window merge into one deferred check.
  const lastStart = backgroundChecks;
  const deferred = useRef<ReturnType<typeof setTimeout> | null>(null);
  const requestQuietCheck = useCallback(() => {
    const now = Date.now();
    if (lastStart.current === null || now - lastStart.current >= CHECK_SPACING_MS) {
      lastStart.current = now;
      void check({ quiet: true });
      return;
    }
    if (deferred.current !== null) return;
    deferred.current = setTimeout(() => {
      deferred.current = null;
      lastStart.current = Date.now();
      void check({ quiet: true });
    }, lastStart.current + CHECK_SPACING_MS - now);
  }, [check]);

  // The subscription is taken at sign-in; a new function from a re-render
  // does not subscribe again.
  const subscribe = useRef(onAvailable);
  subscribe.current = onAvailable;
  useEffect(() => {
    if (!signedIn) return;
    requestQuietCheck();
    const timer = setInterval(requestQuietCheck, BACKGROUND_CHECK_MS);
    const unsubscribe = subscribe.current(requestQuietCheck);
    return () => {
      clearInterval(timer);
      unsubscribe();
      if (deferred.current !== null) clearTimeout(deferred.current);
      deferred.current = null;
    };
  }, [signedIn, requestQuietCheck]);

  const [snooze, setSnooze] = useState<UpdateSnooze | null>(currentSnooze);
  const pending = flow.pending;
  const snoozed = pending !== null && isSnoozed(snooze, pending.version, Date.now());

  // Re-renders once a minute while snoozed, so the prompt returns soon after.
  const [, setClock] = useState(0);
  useEffect(() => {
    if (!snoozed) return;
    const timer = setInterval(() => setClock((n) => n + 1), SNOOZE_CLOCK_MS);
    return () => clearInterval(timer);
  }, [snoozed]);

  const [openedByHand, setOpenedByHand] = useState<string | null>(null);
  const pendingVersion = pending?.version ?? null;
  useEffect(() => {
    setOpenedByHand((mark) => (mark !== null && mark !== pendingVersion ? null : mark));
  }, [pendingVersion]);

  const installing = flow.status === "installing";
  const handOpen = openedByHand !== null && openedByHand === pendingVersion;
  const open = pending !== null && (installing || (signedIn && !blocked && (handOpen || (calm && !snoozed))));
  const badgeVisible = signedIn && !blocked && pending !== null && !open;

  const openPrompt = useCallback(() => setOpenedByHand(pendingVersion), [pendingVersion]);
  const later = useCallback(() => {
    if (installing || pendingVersion === null) return;
    setSnooze(snoozeFor(pendingVersion, Date.now()));
    setOpenedByHand(null);
  }, [installing, pendingVersion]);
  const { install: flowInstall } = flow;
  const install = useCallback(() => {
    if (calm) void flowInstall();
  }, [calm, flowInstall]);

  return {
    open,
    badgeVisible,
    pending,
    status: flow.status,
    progress: flow.progress,
    installBlocked: !calm,
    installing,
    openPrompt,
    later,
    install,
  };
}
