import {
  acceptsSnapshotSeq,
  displayAcceptsMessage,
  DISPLAY_MESSAGE_VERSION,
  NO_SNAPSHOT_SEQ,
  readDisplaySnapshotParts,
  type DisplayScreen,
  type DisplaySnapshot,
} from "@pelzo/caisse-core";
import { isDisplayLanguage, type DisplayLanguage } from "./i18n";

export interface DisplayViewState {
  display: { snapshot: DisplaySnapshot | null; seq: number };
  keys: string[];
  highlight: string | null;
  language: DisplayLanguage | null;
}

export type DisplayInput = { kind: "language"; language: DisplayLanguage } | { kind: "message"; message: unknown };

export const INITIAL_VIEW_STATE: DisplayViewState = {
  display: { snapshot: null, seq: NO_SNAPSHOT_SEQ },
  keys: [],
  highlight: null,
  language: null,
};

const IDLE: DisplayScreen = { type: "idle" };

export function lineKeysOf(screen: DisplayScreen): string[] {
  return screen.type === "cart" || screen.type === "payment" ? screen.lines.map((l) => l.key) : [];
}

// The newest line: from the last to the first, the first key that is new;
// else the previous highlight while it is still there.
export function newestLine(previousKeys: readonly string[], keys: readonly string[], previous: string | null): string | null {
  const before = new Set(previousKeys);
  for (let i = keys.length - 1; i >= 0; i--) if (!before.has(keys[i]!)) return keys[i]!;
  return previous !== null && keys.includes(previous) ? previous : null;
}

function take(state: DisplayViewState, snapshot: DisplaySnapshot, seq: number): DisplayViewState {
  const current = state.display.snapshot;
  if (current && JSON.stringify(current) === JSON.stringify(snapshot)) {
    return seq === state.display.seq ? state : { ...state, display: { snapshot: current, seq } };
  }
  const keys = lineKeysOf(snapshot.screen);
  const highlight = newestLine(state.keys, keys, state.highlight);
  const backToIdle = snapshot.screen.type === "idle" && current !== null && current.screen.type !== "idle";
  return { display: { snapshot, seq }, keys, highlight, language: backToIdle ? null : state.language };
}

export function displayReducer(state: DisplayViewState, input: DisplayInput): DisplayViewState {
  if (input.kind === "language") {
    return isDisplayLanguage(input.language) && input.language !== state.language ? { ...state, language: input.language } : state;
  }
  const message = input.message;
  if (!displayAcceptsMessage(message)) return state;
  const current = state.display.snapshot;
  if (message.v !== DISPLAY_MESSAGE_VERSION) {
    // A till of another version: idle with what we already know of the shop.
    return current ? take(state, { shop: current.shop, money: current.money, screen: IDLE }, state.display.seq) : state;
  }
  if (message.type !== "snapshot") return state;
  const { seq, snapshot } = message;
  if (!acceptsSnapshotSeq(state.display.seq, seq) || typeof snapshot !== "object" || snapshot === null) return state;
  const parts = readDisplaySnapshotParts(snapshot);
  const shop = parts.shop ?? current?.shop ?? null;
  const money = parts.money ?? current?.money ?? null;
  if (!shop || !money) return state;
  return take(state, { shop, money, screen: parts.screen ?? IDLE }, seq);
}

export function languageInUse(state: DisplayViewState): DisplayLanguage {
  if (state.language) return state.language;
  const locale = state.display.snapshot?.money.locale;
  return isDisplayLanguage(locale) ? locale : "fr";
}
