import type { DisplaySnapshot, ReceiptMode, SelfEntryDraft } from "./snapshot";
import type { WireSignature } from "./signature-codec";

// One JSON object per message, whatever carries it: v, type and the type's
// fields at the top level.

export const DISPLAY_MESSAGE_VERSION = 1;

export type UpstreamMessage =
  | { v: 1; type: "hello" }
  | { v: 1; type: "presence" }
  | { v: 1; type: "bye" }
  | { v: 1; type: "receipt-active"; doneId: string }
  | { v: 1; type: "receipt-choice"; doneId: string; mode: Exclude<ReceiptMode, "email"> }
  | { v: 1; type: "receipt-email"; doneId: string; email: string; marketingOptIn: boolean }
  | { v: 1; type: "self-entry-draft"; entryId: string; draft: SelfEntryDraft }
  | { v: 1; type: "self-entry-submit"; entryId: string; draft: SelfEntryDraft }
  | { v: 1; type: "self-entry-cancel"; entryId: string }
  | { v: 1; type: "self-entry-active"; entryId: string }
  | { v: 1; type: "signature-submit"; requestId: string; method: "typed" }
  | { v: 1; type: "signature-submit"; requestId: string; method: "drawn"; signature: WireSignature }
  | { v: 1; type: "signature-cancel"; requestId: string }
  | { v: 1; type: "signature-active"; requestId: string };

export interface SnapshotMessage {
  v: 1;
  type: "snapshot";
  seq: number;
  snapshot: DisplaySnapshot;
}

export type DisplayMessage = UpstreamMessage | SnapshotMessage;
export type UpstreamMessageType = UpstreamMessage["type"];

export const UPSTREAM_MESSAGE_TYPES: readonly UpstreamMessageType[] = [
  "hello",
  "presence",
  "bye",
  "receipt-active",
  "receipt-choice",
  "receipt-email",
  "self-entry-draft",
  "self-entry-submit",
  "self-entry-cancel",
  "self-entry-active",
  "signature-submit",
  "signature-cancel",
  "signature-active",
];

// A LAN display sends these again until the till has taken them.
export const RELIABLE_UPSTREAM_TYPES: readonly UpstreamMessageType[] = [
  "receipt-choice",
  "receipt-email",
  "self-entry-submit",
  "self-entry-cancel",
  "signature-submit",
  "signature-cancel",
];

export function isUpstreamType(type: unknown): type is UpstreamMessageType {
  return typeof type === "string" && (UPSTREAM_MESSAGE_TYPES as readonly string[]).includes(type);
}

export function isReliableUpstreamType(type: unknown): boolean {
  return typeof type === "string" && (RELIABLE_UPSTREAM_TYPES as readonly string[]).includes(type);
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);

// What a till takes from any transport: a string type and v exactly 1.
export function tillAcceptsMessage(value: unknown): value is Obj & { v: 1; type: string } {
  return isObj(value) && typeof value.type === "string" && value.v === DISPLAY_MESSAGE_VERSION;
}

// What a display takes at all; the version is judged afterwards (a wrong one
// turns the screen idle).
export function displayAcceptsMessage(value: unknown): value is Obj & { type: string } {
  return isObj(value) && typeof value.type === "string";
}

// An upstream message as a relay takes it: v the integer 1 and an upstream
// type; no other field is checked.
export function isUpstreamMessage(value: unknown): value is UpstreamMessage {
  return isObj(value) && value.v === DISPLAY_MESSAGE_VERSION && isUpstreamType(value.type);
}

export function snapshotMessage(seq: number, snapshot: DisplaySnapshot): SnapshotMessage {
  return { v: 1, type: "snapshot", seq, snapshot };
}

// Where a message came from: "local" for the second window and the browser
// channel, "lan:" followed by the client id for a tablet.
export type DisplaySource = "local" | `lan:${string}`;

// One transport between a till and its displays, seen from either side.
export interface DisplayLink {
  post(message: DisplayMessage): void;
  subscribe(handler: (message: Record<string, unknown> & { type: string }, source: DisplaySource) => void): () => void;
  close(): void;
}
