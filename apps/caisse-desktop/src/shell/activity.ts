// What the till is doing, summed up for the screens that must not interrupt a
// sale (update prompt, display, leave guard). Pure: the shell feeds it.

/** The parts of the open ticket that decide whether it is calm. */
export interface TicketActivity {
  lineCount: number;
  cardCapturePending: boolean;
  hasContext: boolean;
  paymentPanelShown: boolean;
  paymentLineCount: number;
  hasCustomer: boolean;
  hasDiscount: boolean;
  hasPromoCode: boolean;
  hasNote: boolean;
  hasUnitMarking: boolean;
}

export interface TillActivityInput {
  signedIn: boolean;
  ticket: TicketActivity;
  registerSessionChanging: boolean;
  endOfDayOpen: boolean;
  sessionEnded: boolean;
  updateRequired: boolean;
  tillBusy: boolean;
  rentalShown: boolean;
  overlayOpen: boolean;
}

export interface TillActivity {
  ticketCalm: boolean;
  blocked: boolean;
  paymentInFlight: boolean;
  quiet: boolean;
}

export const EMPTY_TICKET: TicketActivity = {
  lineCount: 0,
  cardCapturePending: false,
  hasContext: false,
  paymentPanelShown: false,
  paymentLineCount: 0,
  hasCustomer: false,
  hasDiscount: false,
  hasPromoCode: false,
  hasNote: false,
  hasUnitMarking: false,
};

export function tillActivity(input: TillActivityInput): TillActivity {
  const t = input.ticket;
  const ticketCalm =
    t.lineCount === 0 &&
    !t.cardCapturePending &&
    !t.hasContext &&
    !t.paymentPanelShown &&
    t.paymentLineCount === 0 &&
    !t.hasCustomer &&
    !t.hasDiscount &&
    !t.hasPromoCode &&
    !t.hasNote &&
    !t.hasUnitMarking;
  const blocked =
    input.registerSessionChanging ||
    input.endOfDayOpen ||
    input.sessionEnded ||
    input.updateRequired ||
    input.tillBusy ||
    input.rentalShown;
  const paymentInFlight = t.cardCapturePending || t.paymentPanelShown || t.paymentLineCount > 0;
  const quiet = input.signedIn && ticketCalm && !blocked && !input.overlayOpen;
  return { ticketCalm, blocked, paymentInFlight, quiet };
}
