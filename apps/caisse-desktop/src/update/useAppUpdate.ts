import { useCallback, useEffect, useRef, useState } from "react";
import { mobilePlatform } from "../platform/shell";
import { appVersion, checkForUpdate, type PendingUpdate } from "./service";

export type AppUpdateStatus = "idle" | "checking" | "available" | "up_to_date" | "installing" | "error";

export interface CheckOptions {
  // Background check: no "checking" state, failures ignored.
  quiet?: boolean;
  // Ordinary check whose failure goes back to idle rather than error.
  silent?: boolean;
}

export interface AppUpdate {
  status: AppUpdateStatus;
  pending: PendingUpdate | null;
  progress: number | null;
  installedVersion: string | null;
  check(options?: CheckOptions): Promise<void>;
  install(): Promise<void>;
}

export const MANDATORY_RETRY_MS = 30_000;

export function useAppUpdate({ mandatory = false }: { mandatory?: boolean } = {}): AppUpdate {
  const [status, setStatus] = useState<AppUpdateStatus>("idle");
  const [pending, setPendingState] = useState<PendingUpdate | null>(null);
  const [progress, setProgress] = useState<number | null>(null);
  const [installedVersion, setInstalledVersion] = useState<string | null>(null);
  // Read synchronously by answers that arrive after an installation began.
  const installing = useRef(false);
  const pendingRef = useRef<PendingUpdate | null>(null);

  const setPending = useCallback((p: PendingUpdate | null) => {
    pendingRef.current = p;
    setPendingState(p);
  }, []);

  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => live && setInstalledVersion(v),
      () => live && setInstalledVersion(null),
    );
    return () => {
      live = false;
    };
  }, []);

  const check = useCallback(
    async ({ quiet = false, silent = false }: CheckOptions = {}) => {
      // Tablets get their releases from the store.
      if (mobilePlatform() !== null) {
        setPending(null);
        setStatus("idle");
        return;
      }
      if (quiet) {
        if (installing.current) return;
        let found: PendingUpdate | null;
        try {
          found = await checkForUpdate();
        } catch {
          return;
        }
        if (installing.current) return;
        setPending(found);
        setStatus(found ? "available" : "up_to_date");
        return;
      }
      setStatus("checking");
      try {
        const found = await checkForUpdate();
        if (installing.current) return;
        setPending(found);
        setStatus(found ? "available" : "up_to_date");
      } catch {
        if (installing.current) return;
        setPending(null);
        setStatus(silent ? "idle" : "error");
      }
    },
    [setPending],
  );

  const install = useCallback(async () => {
    const release = pendingRef.current;
    if (!release || installing.current) return;
    installing.current = true;
    setStatus("installing");
    setProgress(null);
    try {
      await release.install(setProgress);
    } catch {
      installing.current = false;
      setStatus("error");
    }
  }, []);

  const started = useRef(false);
  useEffect(() => {
    if (!mandatory || started.current) return;
    started.current = true;
    void check();
  }, [mandatory, check]);

  useEffect(() => {
    if (!mandatory || pending !== null || (status !== "up_to_date" && status !== "error")) return;
    const timer = setTimeout(() => void check(), MANDATORY_RETRY_MS);
    return () => clearTimeout(timer);
  }, [mandatory, pending, status, check]);

  return { status, pending, progress, installedVersion, check, install };
}
