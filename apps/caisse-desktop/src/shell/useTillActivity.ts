import { useEffect, useMemo } from "react";
import { useUpdateRequiredFlag } from "../api/useUpdateRequiredFlag";
import { ticketActivityOf, useTicketState } from "../stand-ins/sales/ticketState";
import { useSessionState } from "../stand-ins/sign-in/session";
import { tillActivity, type TillActivity } from "./activity";
import { paymentInFlight, useTillBusy } from "./flags";
import { useAnyOverlayOpen } from "./overlays";

/** The till's activity from the signed-in state, the ticket and the open overlays. */
export function useTillActivity(): TillActivity {
  const { session, ended } = useSessionState();
  const ticket = useTicketState();
  const busy = useTillBusy();
  const updateRequired = useUpdateRequiredFlag();
  const overlayOpen = useAnyOverlayOpen();
  return useMemo(
    () =>
      tillActivity({
        signedIn: session !== null && !ended,
        ticket: ticketActivityOf(ticket),
        registerSessionChanging: false,
        endOfDayOpen: false,
        sessionEnded: ended,
        updateRequired,
        tillBusy: busy,
        rentalShown: false,
        overlayOpen,
      }),
    [session, ended, ticket, busy, updateRequired, overlayOpen],
  );
}

/** Keeps the page-wide payment-in-flight flag equal to the activity's, false once the shell goes. */
export function usePaymentInFlightKeeper(activity: TillActivity): void {
  useEffect(() => {
    paymentInFlight.set(activity.paymentInFlight);
  }, [activity.paymentInFlight]);
  useEffect(() => () => paymentInFlight.set(false), []);
}
