import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { useAuthToken } from "../api/session";
import { companyIdentityQuery, establishmentLegalQuery } from "./queries";
import type { CompanyIdentity, EstablishmentLegal } from "./shopRecords";

// The drafts shared by the settings sections while the settings screen is
// open: the shop's legal records, and keyed drafts that outlive moving from
// one settings page to another.

export interface SettingsDrafts {
  legal: {
    company: CompanyIdentity | null;
    estLegal: EstablishmentLegal | null;
    /** True while either record is being read. */
    loading: boolean;
  };
  draft<T>(key: string): T | undefined;
  /** Sets a keyed draft; undefined removes it. */
  setDraft<T>(key: string, value: T | undefined): void;
  /** The keys of the drafts held. */
  keys(): string[];
}

const DraftsContext = createContext<SettingsDrafts | null>(null);

/** The settings screen's drafts, or null outside it. */
export function useSettingsDrafts(): SettingsDrafts | null {
  return useContext(DraftsContext);
}

export function SettingsDraftsProvider({ children }: { children: ReactNode }) {
  const token = useAuthToken();
  const enabled = token !== null;
  const company = useQuery({ ...companyIdentityQuery(token), enabled });
  const legal = useQuery({ ...establishmentLegalQuery(token), enabled });
  const store = useRef(new Map<string, unknown>());
  const [version, setVersion] = useState(0);

  const setDraft = useCallback(<T,>(key: string, value: T | undefined) => {
    const map = store.current;
    if (value === undefined ? !map.has(key) : map.get(key) === value) return;
    if (value === undefined) map.delete(key);
    else map.set(key, value);
    setVersion((v) => v + 1);
  }, []);

  const value = useMemo<SettingsDrafts>(
    () => ({
      legal: {
        company: company.data ?? null,
        estLegal: legal.data ?? null,
        loading: enabled && (company.isPending || legal.isPending),
      },
      draft: <T,>(key: string) => store.current.get(key) as T | undefined,
      setDraft,
      keys: () => [...store.current.keys()],
    }),
    // `version` stands for the keyed drafts' contents.
    [company.data, legal.data, company.isPending, legal.isPending, enabled, setDraft, version],
  );
  return <DraftsContext.Provider value={value}>{children}</DraftsContext.Provider>;
}

/** A draft kept by the settings screen under `key` when there is one, else local to the caller. */
export function useKeyedDraft<T>(key: string): [T | undefined, (value: T | undefined) => void] {
  const drafts = useSettingsDrafts();
  const [local, setLocal] = useState<T | undefined>(undefined);
  if (drafts) return [drafts.draft<T>(key), (v) => drafts.setDraft<T>(key, v)];
  return [local, setLocal];
}
