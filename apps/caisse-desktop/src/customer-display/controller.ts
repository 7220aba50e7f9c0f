import {
  defaultCustomerDisplaySettings,
  nextSnapshotSeq,
  readSelfEntryDraft,
  snapshotMessage,
  tillAcceptsMessage,
  type CardWaitPurpose,
  type CardWaitScreen,
  type CustomerDisplaySettings,
  type DisplayLink,
  type DisplayMoney,
  type DisplayScreen,
  type DisplaySource,
  type DoneScreen,
  type ReceiptOffer,
  type SelfEntryScreen,
  type SignatureKind,
  type SignatureScreen,
} from "@pelzo/caisse-core";
import type { InboundMessage } from "./links";

// The till page's one driver of every customer display: it turns the base
// screen and the overlays into snapshots, and hands the customer's answers
// back to the flows that wait for them.

export const DONE_SCREEN_MS = 180_000;
export const THANK_YOU_HOLD_MS = 20_000;
export const CUSTOMER_WAIT_MS = 180_000;
export const PRESENCE_TIMEOUT_MS = 15_000;

export interface DisplayIdentity {
  shop: { name: string; logoUrl: string | null };
  money: DisplayMoney;
}

export type BaseScreen = Extract<DisplayScreen, { type: "idle" | "cart" | "payment" | "done" }>;

export interface SignatureRequestFields {
  requestId: string;
  kind: SignatureKind;
  locale: string;
  title: string;
  summary: string[];
  consentText: string;
  signerName: string;
  guardianName?: string;
}

export type SignatureChannel = "customer_display" | "lan_display";
export type UpstreamHandler = (message: InboundMessage) => void;
export type SignatureHandler = (message: InboundMessage, channel: SignatureChannel) => void;

export const WITHDRAWN_RECEIPT_OFFER: Readonly<ReceiptOffer> = Object.freeze({
  offered: [],
  mode: "none",
  qrUrl: null,
  email: null,
  consentOffered: false,
});

const IDLE: BaseScreen = { type: "idle" };

type Timer = ReturnType<typeof setTimeout>;

export function hasPendingEmail(screen: DoneScreen): boolean {
  const state = screen.receipt.email?.state;
  return state === "awaiting-cashier" || state === "sending";
}

const str = (v: unknown): string | null => (typeof v === "string" ? v : null);

function callEach<A extends unknown[]>(handlers: Set<(...args: A) => void>, ...args: A): void {
  for (const handler of [...handlers]) {
    try {
      handler(...args);
    } catch (e) {
      console.warn("customer display: a handler failed", e);
    }
  }
}

function register<H>(set: Set<H>, handler: H): () => void {
  set.add(handler);
  return () => {
    set.delete(handler);
  };
}

export class CustomerDisplayController {
  private readonly stopListening: () => void;
  private seq = 0;
  private lastPosted: string | null = null;
  private identity: DisplayIdentity | null = null;
  private settings: CustomerDisplaySettings = defaultCustomerDisplaySettings();
  private screen: BaseScreen | null = null;
  private signature: SignatureScreen | null = null;
  private cardWait: CardWaitScreen | null = null;
  private selfEntry: SelfEntryScreen | null = null;
  private doneTimer: Timer | null = null;
  private holdTimer: Timer | null = null;
  private expiredDoneId: string | null = null;
  private abandonedWaitDoneId: string | null = null;
  private waitTimer: Timer | null = null;
  private signatureWaitTimer: Timer | null = null;
  private readonly inbound = new Set<UpstreamHandler>();
  private readonly selfEntryHandlers = new Set<UpstreamHandler>();
  private readonly signatureHandlers = new Set<SignatureHandler>();
  private readonly presenceListeners = new Set<() => void>();
  private readonly presence = new Map<DisplaySource, Timer>();

  constructor(
    readonly link: DisplayLink,
    private readonly now: () => number = Date.now,
  ) {
    this.stopListening = link.subscribe((message, source) => this.onMessage(message, source));
  }

  /** Stops listening and closes the link (the page's controller never does). */
  dispose(): void {
    this.stopListening();
    this.link.close();
    for (const t of [this.doneTimer, this.holdTimer, this.waitTimer, this.signatureWaitTimer]) if (t) clearTimeout(t);
    this.presence.forEach((t) => clearTimeout(t));
    this.presence.clear();
  }

  setIdentity(identity: DisplayIdentity): void {
    this.identity = identity;
    this.flush();
  }

  setSettings(settings: CustomerDisplaySettings): void {
    this.settings = settings;
    this.flush();
  }

  show(screen: BaseScreen): void {
    if (screen.type === "idle" && this.screen?.type === "done") {
      this.startHold(this.screen.doneId, false);
      return;
    }
    this.apply(screen);
  }

  idle(): void {
    this.dropSelfEntry();
    this.dropSignature();
    this.cardWait = null;
    this.apply(IDLE);
  }

  idleIfFresh(): void {
    if (this.screen === null) this.idle();
  }

  beginCardWait(wait: { requestId: string; purpose: CardWaitPurpose; amountCents: number }): void {
    this.cardWait = { type: "card-wait", requestId: wait.requestId, purpose: wait.purpose, amountCents: wait.amountCents };
    this.flush();
  }

  endCardWait(requestId: string): void {
    if (this.cardWait?.requestId !== requestId) return;
    this.cardWait = null;
    this.flush();
  }

  beginSignature(request: SignatureRequestFields): void {
    this.clearTimer("signatureWaitTimer");
    this.signature = {
      type: "signature",
      requestId: request.requestId,
      kind: request.kind,
      locale: request.locale,
      title: request.title,
      summary: [...request.summary],
      consentText: request.consentText,
      signerName: request.signerName,
      ...(request.guardianName !== undefined ? { guardianName: request.guardianName } : {}),
      waiting: false,
    };
    this.flush();
  }

  holdSignature(requestId: string): void {
    if (this.signature?.requestId !== requestId || this.signature.waiting) return;
    this.signature = { ...this.signature, waiting: true };
    this.clearTimer("signatureWaitTimer");
    this.signatureWaitTimer = setTimeout(() => {
      this.signatureWaitTimer = null;
      this.signature = null;
      this.flush();
    }, CUSTOMER_WAIT_MS);
    this.flush();
  }

  endSignature(requestId: string): void {
    if (this.signature?.requestId !== requestId) return;
    this.dropSignature();
    this.flush();
  }

  onSignature(handler: SignatureHandler): () => void {
    return register(this.signatureHandlers, handler);
  }

  beginSelfEntry(entryId: string, phoneCountry: string): void {
    this.clearTimer("waitTimer");
    this.selfEntry = { type: "self-entry", entryId, waiting: false, phoneCountry };
    this.flush();
  }

  holdSelfEntry(entryId: string): void {
    if (this.selfEntry?.entryId !== entryId || this.selfEntry.waiting) return;
    this.selfEntry = { ...this.selfEntry, waiting: true };
    this.startWaitTimer();
    this.flush();
  }

  endSelfEntry(entryId: string): void {
    if (this.selfEntry?.entryId !== entryId) return;
    this.dropSelfEntry();
    this.flush();
  }

  onSelfEntry(handler: UpstreamHandler): () => void {
    return register(this.selfEntryHandlers, handler);
  }

  onInbound(handler: UpstreamHandler): () => void {
    return register(this.inbound, handler);
  }

  isDisplayPresent(): boolean {
    return this.presence.size > 0;
  }

  subscribePresence(listener: () => void): () => void {
    return register(this.presenceListeners, listener);
  }

  /** The screen the displays are showing now (overlays first). */
  currentScreen(): DisplayScreen | null {
    return this.signature ?? this.cardWait ?? this.selfEntry ?? this.screen;
  }

  private flush(): void {
    const screen = this.currentScreen();
    if (this.identity === null || screen === null) return;
    const snapshot = {
      shop: { ...this.identity.shop, settings: this.settings },
      money: this.identity.money,
      screen,
    };
    const text = JSON.stringify(snapshot);
    if (text === this.lastPosted) return;
    this.lastPosted = text;
    this.seq = nextSnapshotSeq(this.seq, this.now());
    this.link.post(snapshotMessage(this.seq, snapshot));
  }

  private apply(next: BaseScreen): void {
    let s = next;
    if (s.type === "done") {
      if (s.doneId === this.expiredDoneId) return;
      if (s.doneId === this.abandonedWaitDoneId && hasPendingEmail(s)) s = { ...s, receipt: { ...WITHDRAWN_RECEIPT_OFFER } };
      const current = this.screen?.type === "done" ? this.screen : null;
      const same = current !== null && current.doneId === s.doneId;
      if (!same) this.dropSelfEntry();
      this.clearTimer("holdTimer");
      if (!same || JSON.stringify(current.receipt) !== JSON.stringify(s.receipt) || this.doneTimer === null) {
        this.armDoneTimer(s);
      }
    } else {
      this.expiredDoneId = null;
      this.abandonedWaitDoneId = null;
      this.clearTimer("doneTimer");
      this.clearTimer("holdTimer");
    }
    this.screen = s;
    this.flush();
  }

  private armDoneTimer(screen: DoneScreen): void {
    this.clearTimer("doneTimer");
    const { doneId } = screen;
    const pending = hasPendingEmail(screen);
    this.doneTimer = setTimeout(
      () => {
        this.doneTimer = null;
        const base = this.screen;
        if (pending && base?.type === "done" && base.doneId === doneId) {
          this.abandonedWaitDoneId = doneId;
          this.apply(base);
          return;
        }
        this.apply(IDLE);
        this.expiredDoneId = doneId;
      },
      pending ? CUSTOMER_WAIT_MS : DONE_SCREEN_MS,
    );
  }

  private startHold(doneId: string, forced: boolean): void {
    if (this.holdTimer !== null && !forced) return;
    this.clearTimer("doneTimer");
    this.clearTimer("holdTimer");
    this.holdTimer = setTimeout(() => {
      this.holdTimer = null;
      this.apply(IDLE);
      this.expiredDoneId = doneId;
    }, THANK_YOU_HOLD_MS);
  }

  private keepAlive(doneId: string): void {
    const base = this.screen;
    if (base?.type !== "done" || base.doneId !== doneId) return;
    if (this.holdTimer !== null) this.startHold(doneId, true);
    else if (this.doneTimer !== null) this.armDoneTimer(base);
  }

  private startWaitTimer(): void {
    this.clearTimer("waitTimer");
    this.waitTimer = setTimeout(() => {
      this.waitTimer = null;
      this.selfEntry = null;
      this.flush();
    }, CUSTOMER_WAIT_MS);
  }

  private dropSelfEntry(): void {
    this.selfEntry = null;
    this.clearTimer("waitTimer");
  }

  private dropSignature(): void {
    this.signature = null;
    this.clearTimer("signatureWaitTimer");
  }

  private clearTimer(name: "doneTimer" | "holdTimer" | "waitTimer" | "signatureWaitTimer"): void {
    const timer = this[name];
    if (timer !== null) clearTimeout(timer);
    this[name] = null;
  }

  private markPresent(source: DisplaySource): void {
    const known = this.presence.get(source);
    if (known !== undefined) clearTimeout(known);
    this.presence.set(
      source,
      setTimeout(() => this.forget(source), PRESENCE_TIMEOUT_MS),
    );
    if (known === undefined) callEach(this.presenceListeners);
  }

  private forget(source: DisplaySource): void {
    const timer = this.presence.get(source);
    if (timer === undefined) return;
    clearTimeout(timer);
    this.presence.delete(source);
    callEach(this.presenceListeners);
  }

  /** One upstream message from a link. */
  onMessage(message: unknown, source: DisplaySource): void {
    if (!tillAcceptsMessage(message)) return;
    const m = message as InboundMessage;
    if (m.type === "bye") {
      this.forget(source);
      return;
    }
    const row = this.rowFor(m);
    if (row === null) return;
    this.markPresent(source);
    row(source);
  }

  // The action of each known type; null for a type no display sends.
  private rowFor(m: InboundMessage): ((source: DisplaySource) => void) | null {
    switch (m.type) {
      case "hello":
        return () => {
          this.lastPosted = null;
          this.flush();
        };
      case "presence":
        return () => {};
      case "receipt-active":
        return () => {
          const doneId = str(m.doneId);
          if (doneId !== null) this.keepAlive(doneId);
        };
      case "self-entry-active":
        return () => {
          if (this.selfEntry !== null && m.entryId === this.selfEntry.entryId && this.selfEntry.waiting) this.startWaitTimer();
        };
      case "self-entry-draft":
      case "self-entry-submit":
      case "self-entry-cancel":
        return () => this.onSelfEntryMessage(m);
      case "signature-submit":
      case "signature-cancel":
      case "signature-active":
        return (source) => {
          if (this.signature === null || m.requestId !== this.signature.requestId) return;
          callEach(this.signatureHandlers, m, source === "local" ? "customer_display" : "lan_display");
        };
      case "receipt-choice":
      case "receipt-email":
        return () => callEach(this.inbound, m);
      default:
        return null;
    }
  }

  private onSelfEntryMessage(m: InboundMessage): void {
    const entry = this.selfEntry;
    if (entry === null || m.entryId !== entry.entryId) return;
    if (m.type !== "self-entry-cancel") {
      const draft = readSelfEntryDraft(m.draft);
      if (draft === null) return;
      this.selfEntry = { ...entry, draft };
      if (m.type === "self-entry-draft" && this.screen?.type === "done") this.keepAlive(this.screen.doneId);
      if (m.type === "self-entry-submit" && entry.waiting) this.startWaitTimer();
    }
    callEach(this.selfEntryHandlers, m);
  }
}
