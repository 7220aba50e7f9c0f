import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { useAuthToken } from "../api/session";
import { companyIdentityQuery, establishmentLegalQuery } from "./queries";
import type { SettingsEntry } from "./registry";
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
  /** Drops every keyed draft. */
  clear(): void;
}

/**
 * A keyed draft's key names the settings page it belongs to, so the frame can
 * point at a draft of a page that is not open.
 */
export function draftKey(page: SettingsEntry["key"], name: string): string {
  return `${page}.${name}`;
}

/** The page a keyed draft belongs to. */
export function draftPage(key: string): string {
  return key.split(".")[0];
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

  const clear = useCallback(() => {
    if (store.current.size === 0) return;
    store.current.clear();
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
      clear,
    }),
    // `version` stands for the keyed drafts' contents.
    [company.data, legal.data, company.isPending, legal.isPending, enabled, setDraft, clear, version],
  );
  return <DraftsContext.Provider value={value}>{children}</DraftsContext.Provider>;
}

/**
 * A draft kept by the settings screen under `key` when there is one, else
 * local to the caller; the third item reads the draft as it is now, for a
 * save that answers after the operator typed on.
 */
export function useKeyedDraft<T>(key: string): [T | undefined, (value: T | undefined) => void, () => T | undefined] {
  const drafts = useSettingsDrafts();
  const [local, setLocalState] = useState<T | undefined>(undefined);
  const localNow = useRef<T | undefined>(undefined);
  localNow.current = local;
  const setLocal = useCallback((v: T | undefined) => {
    localNow.current = v;
    setLocalState(v);
  }, []);
  if (drafts) return [drafts.draft<T>(key), (v) => drafts.setDraft<T>(key, v), () => drafts.draft<T>(key)];
  return [local, setLocal, () => localNow.current];
}

/** A draft that the section takes for its stored value (once normalised) is no change: none is kept. */
export function changedDraft<T>(draft: T | undefined, stored: T, same: (a: T, b: T) => boolean): T | undefined {
  return draft === undefined || same(draft, stored) ? undefined : draft;
}

/**
 * Drops a held draft once it is no change, however it got there: the record
 * read again caught up with it. The leave guard counts held drafts, the save
 * bar dirty sections; this keeps them counting the same.
 */
export function useUnchangedDraftDropped(held: boolean, changed: boolean, drop: () => void): void {
  const latest = useRef(drop);
  latest.current = drop;
  useEffect(() => {
    if (held && !changed) latest.current();
  }, [held, changed]);
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/**
 * The draft once `sent` is saved and the section holds `stored`: what still
 * equals what was sent is saved (field by field for a record), anything
 * changed since the save began stays a draft, and a draft left equal to the
 * stored value is no change.
 */
export function settleDraft<T>(draft: T | undefined, sent: T, stored: T, same: (a: T, b: T) => boolean): T | undefined {
  if (draft === undefined) return undefined;
  if (isRecord(draft) && isRecord(sent) && isRecord(stored)) {
    const next: Record<string, unknown> = { ...draft };
    for (const k of Object.keys(next)) if (sameJson(draft[k], sent[k])) next[k] = stored[k];
    return changedDraft(next as T, stored, same);
  }
  return sameJson(draft, sent) ? undefined : changedDraft(draft, stored, same);
}
