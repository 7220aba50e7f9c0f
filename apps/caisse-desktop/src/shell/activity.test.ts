import { describe, expect, it } from "vitest";
import { EMPTY_TICKET, tillActivity, type TillActivityInput, type TicketActivity } from "./activity";

const base: TillActivityInput = {
  signedIn: true,
  ticket: EMPTY_TICKET,
  registerSessionChanging: false,
  endOfDayOpen: false,
  sessionEnded: false,
  updateRequired: false,
  tillBusy: false,
  rentalShown: false,
  overlayOpen: false,
};

const withTicket = (t: Partial<TicketActivity>): TillActivityInput => ({ ...base, ticket: { ...EMPTY_TICKET, ...t } });

describe("till activity", () => {
  it("an empty ticket on a signed-in till is calm and quiet", () => {
    expect(tillActivity(base)).toEqual({ ticketCalm: true, blocked: false, paymentInFlight: false, quiet: true });
  });

  it.each<[string, Partial<TicketActivity>, boolean]>([
    ["a line", { lineCount: 1 }, false],
    ["a customer", { hasCustomer: true }, false],
    ["a discount", { hasDiscount: true }, false],
    ["a promo code", { hasPromoCode: true }, false],
    ["a note", { hasNote: true }, false],
    ["a unit marking", { hasUnitMarking: true }, false],
    ["a context", { hasContext: true }, false],
    ["the payment panel", { paymentPanelShown: true }, true],
    ["a payment line", { paymentLineCount: 1 }, true],
    ["a card capture", { cardCapturePending: true }, true],
  ])("%s makes the ticket not calm; payment in flight: %s", (_name, ticket, inFlight) => {
    const a = tillActivity(withTicket(ticket));
    expect(a.ticketCalm).toBe(false);
    expect(a.quiet).toBe(false);
    expect(a.paymentInFlight).toBe(inFlight);
    expect(a.blocked).toBe(false);
  });

  it.each<keyof TillActivityInput>([
    "registerSessionChanging",
    "endOfDayOpen",
    "sessionEnded",
    "updateRequired",
    "tillBusy",
    "rentalShown",
  ])("%s blocks the till, which is then not quiet though calm", (key) => {
    const a = tillActivity({ ...base, [key]: true });
    expect(a).toEqual({ ticketCalm: true, blocked: true, paymentInFlight: false, quiet: false });
  });

  it("an open overlay or a signed-out till is not quiet, and blocks nothing", () => {
    expect(tillActivity({ ...base, overlayOpen: true })).toMatchObject({ blocked: false, quiet: false });
    expect(tillActivity({ ...base, signedIn: false })).toMatchObject({ blocked: false, quiet: false });
  });
});
