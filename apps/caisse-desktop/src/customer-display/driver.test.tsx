import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { ViewerContext, type Viewer } from "../team/viewer";
import { getDisplayController, resetDisplayControllerForTest } from "./access";
import { useCustomerDisplayDriver, type SalesDisplayState } from "./driver";
import { createReceiptOfferStore } from "./receiptOffers";

const owner: Viewer = { id: "1", firstName: "Camille", lastName: null, email: null, isOwner: true, rights: [] };

function state(patch: Partial<SalesDisplayState> = {}): SalesDisplayState {
  return {
    ticket: { cart: [], context: null },
    pricing: { lines: [], adjustments: [], totalTtcCents: 0, totalEcoPartTtcCents: 0 },
    payment: {
      open: false, lines: [], dueCents: 0, paidCents: 0, remainingCents: 0, changeCents: 0,
      terminalPending: false, terminalPendingCents: 0, wireLines: [],
    },
    returnPanel: null,
    tradeIn: { objects: [], toCollectCents: 0 },
    saleSuccess: null,
    returnSuccess: null,
    quoteSuccess: false,
    ...patch,
  };
}

describe("the sales screen's display driver", () => {
  let show: { mock: { calls: unknown[][] } };
  const offers = createReceiptOfferStore();
  function Driver({ s }: { s: SalesDisplayState }) {
    useCustomerDisplayDriver(s, offers);
    return null;
  }
  const wrap = (children: ReactNode) => (
    <QueryClientProvider client={new QueryClient()}>
      <ViewerContext.Provider value={owner}>{children}</ViewerContext.Provider>
    </QueryClientProvider>
  );
  beforeEach(() => {
    show = vi.spyOn(getDisplayController()!, "show");
  });
  afterEach(() => resetDisplayControllerForTest());

  it("shows a screen once per change, gives the done screen the kind the ticket had, and the panel's offer once published", () => {
    const balance = state({
      ticket: { cart: [], context: { kind: "balance", label: { productName: "Location" }, payCents: 4500 } },
      pricing: { lines: [], adjustments: [], totalTtcCents: 4500, totalEcoPartTtcCents: 0 },
    });
    const { rerender } = render(wrap(<Driver s={balance} />));
    rerender(wrap(<Driver s={{ ...balance }} />));
    expect(show).toHaveBeenCalledTimes(1);
    expect(show.mock.calls[0]![0]).toMatchObject({ type: "cart", kind: "balance" });

    const sold = state({ saleSuccess: { receiptNumber: "T1-0001", capturedTtc: 4500, capturedChangeCents: 0 } });
    rerender(wrap(<Driver s={sold} />));
    expect(show.mock.calls[1]![0]).toMatchObject({ type: "done", kind: "balance", receipt: { offered: [], consentOffered: false } });

    act(() => offers.publish("sale-T1-0001", { mode: null, qrUrl: null, email: null }));
    expect(show.mock.calls[2]![0]).toMatchObject({
      type: "done",
      receipt: { offered: ["none", "print", "email", "qr"], mode: null, consentOffered: true },
    });
  });

  it("counts the cash rounding only on an open panel that holds lines", () => {
    const paying = (open: boolean, lines: SalesDisplayState["payment"]["lines"]) =>
      state({
        ticket: { cart: [{ product_name: "Bidon", quantity: 1, unit_ttc_cents: 698 }], context: null },
        payment: { ...state().payment, open, lines, wireLines: [{ method: "cash", amount_cents: 700 }, { method: "cash_rounding", amount_cents: 2 }] },
      });
    const { rerender } = render(wrap(<Driver s={paying(true, [])} />));
    rerender(wrap(<Driver s={paying(true, [{ method: "cash", amountCents: 700 }])} />));
    const rows = show.mock.calls.map((c: unknown[]) => (c[0] as { payments?: Array<{ method: string }> }).payments?.map((p) => p.method));
    expect(rows).toEqual([[], ["cash", "cash_rounding"]]);
  });
});
