import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DisplayLink, DisplayMessage, DisplaySource, DoneScreen, ReceiptOffer } from "@pelzo/caisse-core";
import {
  CUSTOMER_WAIT_MS,
  CustomerDisplayController,
  DONE_SCREEN_MS,
  PRESENCE_TIMEOUT_MS,
  THANK_YOU_HOLD_MS,
  WITHDRAWN_RECEIPT_OFFER,
  type BaseScreen,
} from "./controller";

type Handler = Parameters<DisplayLink["subscribe"]>[0];

function fakeLink() {
  const posted: Array<Extract<DisplayMessage, { type: "snapshot" }>> = [];
  let handler: Handler | null = null;
  const link: DisplayLink = {
    post: (m) => posted.push(m as (typeof posted)[number]),
    subscribe(h) {
      handler = h;
      return () => (handler = null);
    },
    close() {},
  };
  return {
    link,
    posted,
    send: (message: unknown, source: DisplaySource = "local") => handler?.(message as never, source),
    lastScreen: () => posted.at(-1)?.snapshot.screen,
  };
}

const identity = {
  shop: { name: "Cycles du Marché", logoUrl: null },
  money: { currency: "EUR", locale: "fr", legalCountryCode: "FR" },
};
const cart: BaseScreen = {
  type: "cart",
  kind: "sale",
  lines: [],
  totals: { reductions: [], ecoPartCents: 0, subtotalCents: 890, totalTtcCents: 890 },
};
const offer = (email: ReceiptOffer["email"] = null): ReceiptOffer => ({
  offered: ["none", "print", "email", "qr"],
  mode: email ? "email" : null,
  qrUrl: null,
  email,
  consentOffered: true,
});
const done = (doneId = "sale-T1-0001", receipt = offer()): DoneScreen => ({
  type: "done",
  doneId,
  kind: "sale",
  receiptNumber: doneId.slice(5),
  totalTtcCents: 890,
  changeCents: 0,
  creditNote: null,
  receipt,
});
const pendingEmail = { address: "", state: "awaiting-cashier" as const };

let t: ReturnType<typeof fakeLink>;
let c: CustomerDisplayController;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_700_000_000_000);
  t = fakeLink();
  c = new CustomerDisplayController(t.link);
});
afterEach(() => {
  c.dispose();
  vi.useRealTimers();
});

describe("flush", () => {
  it("posts nothing before both an identity and a screen, then one snapshot per change", () => {
    c.show(cart);
    expect(t.posted).toHaveLength(0);
    c.setIdentity(identity);
    expect(t.posted).toHaveLength(1);
    expect(t.posted[0]).toMatchObject({ v: 1, type: "snapshot", snapshot: { shop: { name: "Cycles du Marché" }, screen: cart } });
    expect(t.posted[0]!.snapshot.shop.settings.offerSelfEntry).toBe(true);
    c.show(JSON.parse(JSON.stringify(cart)));
    c.setIdentity({ ...identity });
    expect(t.posted).toHaveLength(1);
  });

  it("gives every snapshot a seq above the last and never behind the clock", () => {
    c.setIdentity(identity);
    c.show(cart);
    c.show({ ...cart, kind: "return" });
    const [a, b] = t.posted.map((m) => m.seq);
    expect(a).toBe(1_700_000_000_000);
    expect(b).toBe(a! + 1);
  });

  it("answers hello with the current snapshot again under a higher seq", () => {
    c.setIdentity(identity);
    c.show(cart);
    t.send({ v: 1, type: "hello" });
    expect(t.posted).toHaveLength(2);
    expect(t.posted[1]!.snapshot).toEqual(t.posted[0]!.snapshot);
    expect(t.posted[1]!.seq).toBeGreaterThan(t.posted[0]!.seq);
  });
});

describe("done screen", () => {
  beforeEach(() => c.setIdentity(identity));

  it("stays 20 s after the till empties the ticket; customer activity restarts the hold", () => {
    c.show(done());
    c.show({ type: "idle" });
    expect(t.lastScreen()?.type).toBe("done");
    vi.advanceTimersByTime(THANK_YOU_HOLD_MS - 1000);
    t.send({ v: 1, type: "receipt-active", doneId: "sale-T1-0001" });
    vi.advanceTimersByTime(THANK_YOU_HOLD_MS - 1000);
    expect(t.lastScreen()?.type).toBe("done");
    vi.advanceTimersByTime(1000);
    expect(t.lastScreen()).toEqual({ type: "idle" });
    // An ended done screen never comes back.
    c.show(done());
    expect(t.lastScreen()).toEqual({ type: "idle" });
  });

  it("ends by itself after 180 s, unless the customer keeps it alive", () => {
    c.show(done());
    vi.advanceTimersByTime(DONE_SCREEN_MS - 1);
    t.send({ v: 1, type: "receipt-active", doneId: "sale-T1-0001" });
    t.send({ v: 1, type: "receipt-active", doneId: "sale-OTHER" });
    vi.advanceTimersByTime(DONE_SCREEN_MS - 1);
    expect(t.lastScreen()?.type).toBe("done");
    vi.advanceTimersByTime(1);
    expect(t.lastScreen()).toEqual({ type: "idle" });
  });

  it("withdraws an e-mail offer the cashier never took, then goes idle and stays so", () => {
    c.show(done("sale-T1-0002", offer(pendingEmail)));
    vi.advanceTimersByTime(CUSTOMER_WAIT_MS);
    const withdrawn = t.lastScreen() as DoneScreen;
    expect(withdrawn.doneId).toBe("sale-T1-0002");
    expect(withdrawn.receipt).toEqual(WITHDRAWN_RECEIPT_OFFER);
    // The till still shows the pending e-mail: it stays withdrawn.
    c.show(done("sale-T1-0002", offer({ address: "", state: "sending" })));
    expect((t.lastScreen() as DoneScreen).receipt).toEqual(WITHDRAWN_RECEIPT_OFFER);
    vi.advanceTimersByTime(DONE_SCREEN_MS);
    expect(t.lastScreen()).toEqual({ type: "idle" });
    c.show(done("sale-T1-0002", offer(pendingEmail)));
    expect(t.lastScreen()).toEqual({ type: "idle" });
  });

  it("a changed receipt offer restarts the done timer; the same one does not", () => {
    c.show(done());
    vi.advanceTimersByTime(DONE_SCREEN_MS - 10);
    c.show(done());
    vi.advanceTimersByTime(10);
    expect(t.lastScreen()).toEqual({ type: "idle" });

    c.show(cart);
    c.show(done("sale-T1-0003"));
    vi.advanceTimersByTime(DONE_SCREEN_MS - 10);
    c.show(done("sale-T1-0003", { ...offer(), mode: "print" }));
    vi.advanceTimersByTime(10);
    expect(t.lastScreen()?.type).toBe("done");
  });

  it("another screen clears the memory of an ended done screen", () => {
    c.show(done());
    vi.advanceTimersByTime(DONE_SCREEN_MS);
    c.show(cart);
    c.show(done());
    expect(t.lastScreen()?.type).toBe("done");
  });
});

describe("overlays", () => {
  const request = {
    requestId: "signature-1",
    kind: "bike_handover" as const,
    locale: "fr",
    title: "Remise du vélo",
    summary: ["Vélo de location"],
    consentText: "Je reconnais…",
    signerName: "Alice Martin",
  };
  beforeEach(() => {
    c.setIdentity(identity);
    c.show(cart);
  });

  it("show the signature over the card wait over the self entry over the base screen", () => {
    c.beginSelfEntry("self-entry-1", "FR");
    c.beginCardWait({ requestId: "card-wait-1", purpose: "caution_hold", amountCents: 30000 });
    c.beginSignature(request);
    expect(t.lastScreen()).toMatchObject({ type: "signature", requestId: "signature-1", waiting: false });
    c.endSignature("signature-other");
    expect(t.lastScreen()?.type).toBe("signature");
    c.endSignature("signature-1");
    expect(t.lastScreen()?.type).toBe("card-wait");
    c.endCardWait("card-wait-1");
    expect(t.lastScreen()?.type).toBe("self-entry");
    c.idle();
    expect(t.lastScreen()).toEqual({ type: "idle" });
  });

  it("a held signature waits for the till at most 180 s", () => {
    c.beginSignature(request);
    c.holdSignature("signature-1");
    expect(t.lastScreen()).toMatchObject({ type: "signature", waiting: true });
    vi.advanceTimersByTime(CUSTOMER_WAIT_MS);
    expect(t.lastScreen()).toEqual(cart);
  });

  it("self entry: the draft rides on the next snapshot, a submit restarts the wait, a new done screen drops it", () => {
    const seen: string[] = [];
    c.onSelfEntry((m) => seen.push(m.type));
    c.beginSelfEntry("self-entry-1", "FR");
    const draft = { firstName: "Alice", lastName: "", email: "", phoneCountry: "FR", phoneNational: "", marketingOptIn: false, field: "firstName" };
    const posts = t.posted.length;
    t.send({ v: 1, type: "self-entry-draft", entryId: "self-entry-1", draft });
    expect(t.posted).toHaveLength(posts);
    c.holdSelfEntry("self-entry-1");
    expect(t.lastScreen()).toMatchObject({ type: "self-entry", waiting: true, draft: { firstName: "Alice" } });
    vi.advanceTimersByTime(CUSTOMER_WAIT_MS - 1000);
    t.send({ v: 1, type: "self-entry-submit", entryId: "self-entry-1", draft });
    vi.advanceTimersByTime(CUSTOMER_WAIT_MS - 1000);
    expect(t.lastScreen()?.type).toBe("self-entry");
    expect(seen).toEqual(["self-entry-draft", "self-entry-submit"]);

    c.show(done());
    expect(t.lastScreen()?.type).toBe("done");
    c.beginSelfEntry("self-entry-2", "FR");
    c.show(done("sale-T1-0009"));
    expect(t.lastScreen()).toMatchObject({ type: "done", doneId: "sale-T1-0009" });
  });

  it("hands a signature answer on with the channel of its source", () => {
    const seen: Array<[string, string]> = [];
    c.onSignature((m, channel) => seen.push([m.type, channel]));
    c.beginSignature(request);
    t.send({ v: 1, type: "signature-active", requestId: "signature-1" }, "lan:tab-1");
    t.send({ v: 1, type: "signature-cancel", requestId: "signature-1" });
    expect(seen).toEqual([
      ["signature-active", "lan_display"],
      ["signature-cancel", "customer_display"],
    ]);
  });
});

describe("bad input from a display", () => {
  it.each([
    ["a wrong version", { v: 2, type: "receipt-choice", doneId: "sale-T1-0001", mode: "print" }],
    ["a version written as text", { v: "1", type: "receipt-choice", doneId: "sale-T1-0001", mode: "print" }],
    ["an unknown type", { v: 1, type: "receipt-chosen", doneId: "sale-T1-0001" }],
    ["a foreign entry id", { v: 1, type: "self-entry-cancel", entryId: "self-entry-9" }],
    ["a foreign request id", { v: 1, type: "signature-cancel", requestId: "signature-9" }],
    ["a draft that is not one", { v: 1, type: "self-entry-submit", entryId: "self-entry-1", draft: "Alice" }],
    ["no object at all", "hello"],
    ["an array", [1, 2]],
  ])("%s is dropped without effect", (_, message) => {
    c.setIdentity(identity);
    c.show(cart);
    c.beginSelfEntry("self-entry-1", "FR");
    c.beginSignature({
      requestId: "signature-1", kind: "bike_handover", locale: "fr", title: "", summary: [], consentText: "", signerName: "A",
    });
    const calls = vi.fn();
    c.onInbound(calls);
    c.onSelfEntry(calls);
    c.onSignature(calls);
    const posts = t.posted.length;
    t.send(message);
    expect(calls).not.toHaveBeenCalled();
    expect(t.posted).toHaveLength(posts);
    if (typeof message === "object" && !Array.isArray(message) && (message.v !== 1 || message.type === "receipt-chosen")) {
      expect(c.isDisplayPresent()).toBe(false);
    }
  });
});

describe("presence", () => {
  it("lasts 15 s past the last message of a source; bye ends it at once for every display of that source", () => {
    const changes = vi.fn();
    c.subscribePresence(changes);
    t.send({ v: 1, type: "presence" });
    vi.advanceTimersByTime(5000);
    t.send({ v: 1, type: "presence" }); // a second tab on the same channel
    expect(changes).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(PRESENCE_TIMEOUT_MS - 1);
    expect(c.isDisplayPresent()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(c.isDisplayPresent()).toBe(false);
    expect(changes).toHaveBeenCalledTimes(2);

    t.send({ v: 1, type: "presence" });
    t.send({ v: 1, type: "presence" }, "lan:tab-1");
    t.send({ v: 1, type: "bye" });
    expect(c.isDisplayPresent()).toBe(true);
    t.send({ v: 1, type: "bye" }, "lan:tab-1");
    expect(c.isDisplayPresent()).toBe(false);
    expect(changes).toHaveBeenCalledTimes(6);
  });
});
