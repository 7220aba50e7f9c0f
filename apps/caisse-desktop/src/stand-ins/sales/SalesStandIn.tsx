import { useTranslation } from "react-i18next";
import { lineDisplayName, returnDoneId, saleDoneId, type TicketContextKind } from "@pelzo/caisse-core";
import { Button, Notice } from "../../components/fields";
import { useCustomerDisplayDriver } from "../../customer-display/driver";
import { formatMoney } from "../../money";
import { setTillBusy, useTillBusy } from "../../shell/flags";
import type { TillActivity } from "../../shell/activity";
import { PaymentPanel } from "./PaymentPanel";
import { ReceiptDeliveryPanel } from "./ReceiptDeliveryPanel";
import { SelfEntryFlow } from "./SelfEntryFlow";
import { SignatureRequest } from "./SignatureRequest";
import { salesDisplayStateOf, ticketActions, totalCents, useTicketState, type TicketState } from "./ticketState";

const CONTEXTS: readonly TicketContextKind[] = ["balance", "deposit", "conversion", "return", "quote_edit", "special_order"];

// Stand-in for the sales screen: plain controls that put the ticket in the
// states the rest of the till (and the customer display) reacts to.
export function SalesStandIn({ installing, activity }: { installing: boolean; activity: TillActivity }) {
  const { t } = useTranslation();
  const ticket = useTicketState();
  const busy = useTillBusy();
  useCustomerDisplayDriver(salesDisplayStateOf(ticket));
  return (
    <div className="pz-sales" data-testid="sales-stand-in">
      <p className="pz-hint">{t("sales.stand_in_note")}</p>
      {installing && (
        <Notice tone="information" data-testid="sales-installing">
          {t("sales.installing")}
        </Notice>
      )}
      <p data-testid="ticket-context" data-value={ticket.context?.kind ?? ""}>
        {ticket.context ? t(`sales.context_${ticket.context.kind}`) : t("sales.context_none")}
      </p>
      <ul className="pz-ticket-lines" data-testid="ticket-lines">
        {ticket.cart.map((line, i) => (
          <li key={i} data-testid="ticket-line">
            <span>
              {line.quantity} × {lineDisplayName(line)}
            </span>
            <span>{formatMoney(line.quantity * line.unit_ttc_cents - (line.line_discount_cents ?? 0))}</span>
          </li>
        ))}
        {ticket.tradeIns.map((d, i) => (
          <li key={`trade-in-${i}`} data-testid="ticket-trade-in">
            <span>{d.label}</span>
            <span>−{formatMoney(d.valueCents ?? 0)}</span>
          </li>
        ))}
      </ul>
      <p data-testid="ticket-total">
        {t("sales.total")} {formatMoney(totalCents(ticket))}
      </p>
      {ticket.customer && <p data-testid="ticket-customer">{ticket.customer.name}</p>}
      <div className="pz-row pz-wrap">
        <Button onClick={() => ticketActions.addLine()} data-testid="ticket-add-line">
          {t("sales.add_line")}
        </Button>
        <Button onClick={() => ticketActions.discountFirstLine(10)} data-testid="ticket-line-discount">
          {t("sales.line_discount")}
        </Button>
        <Button onClick={() => ticketActions.setDiscount(ticket.discountCents ? null : 100)} data-testid="ticket-discount">
          {t("sales.discount")}
        </Button>
        <Button onClick={() => ticketActions.setPromo(ticket.promo ? null : { code: "VELO5", amountCents: 500 })} data-testid="ticket-promo">
          {t("sales.promo")}
        </Button>
        <Button onClick={() => ticketActions.addTradeIn({ label: "Vélo d’occasion", valueCents: 4000 })} data-testid="ticket-add-trade-in">
          {t("sales.add_trade_in")}
        </Button>
        <Button onClick={() => ticketActions.empty()} data-testid="ticket-empty">
          {t("sales.empty_ticket")}
        </Button>
      </div>
      <div className="pz-row pz-wrap">
        {CONTEXTS.map((kind) => (
          <Button key={kind} onClick={() => ticketActions.setContext(kind)} data-testid={`ticket-context-${kind}`}>
            {t(`sales.context_${kind}`)}
          </Button>
        ))}
        <Button onClick={() => ticketActions.setContext(null)} data-testid="ticket-context-clear">
          {t("sales.context_none")}
        </Button>
        {ticket.context?.kind === "return" && (
          <Button onClick={() => ticketActions.setReturnAsCreditNote(!ticket.returnAsCreditNote)} data-testid="ticket-return-credit-note">
            {t("sales.credit_note")}
          </Button>
        )}
      </div>
      <div className="pz-row pz-wrap">
        {ticket.paymentPanelShown ? (
          <Button onClick={() => ticketActions.closePayment()} data-testid="ticket-payment-close">
            {t("sales.close_payment")}
          </Button>
        ) : (
          <Button onClick={() => ticketActions.openPayment()} data-testid="ticket-payment-open">
            {t("sales.open_payment")}
          </Button>
        )}
        <Button onClick={() => ticketActions.addPaymentLine()} data-testid="ticket-add-payment">
          {t("sales.add_payment")}
        </Button>
        {ticket.context?.kind === "return" ? (
          <Button variant="primary" onClick={() => ticketActions.completeReturn()} data-testid="ticket-complete-return">
            {t("sales.complete_return")}
          </Button>
        ) : (
          <Button variant="primary" onClick={() => ticketActions.completeSale()} data-testid="ticket-complete-sale">
            {t("sales.complete_sale")}
          </Button>
        )}
        <Button onClick={() => ticketActions.saveQuote()} data-testid="ticket-save-quote">
          {t("sales.save_quote")}
        </Button>
        <Button onClick={() => setTillBusy(!busy)} data-testid={busy ? "till-busy-off" : "till-busy-on"}>
          {busy ? t("sales.busy_off") : t("sales.busy_on")}
        </Button>
      </div>
      {ticket.paymentPanelShown && <PaymentPanel ticket={ticket} />}
      <SuccessPanel ticket={ticket} />
      <div className="pz-row pz-wrap">
        <SelfEntryFlow />
        <SignatureRequest />
      </div>
      <dl className="pz-activity" data-testid="till-activity">
        {(["ticketCalm", "blocked", "paymentInFlight", "quiet"] as const).map((k) => (
          <div key={k} data-testid={`activity-${k}`} data-value={String(activity[k])}>
            <dt>{k}</dt>
            <dd>{String(activity[k])}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

function SuccessPanel({ ticket }: { ticket: TicketState }) {
  const { t } = useTranslation();
  const sale = ticket.saleSuccess;
  const ret = ticket.returnSuccess;
  if (ticket.quoteSuccess) return <p data-testid="quote-saved">{t("sales.quote_saved")}</p>;
  if (!sale && !ret) return null;
  const receiptNumber = sale ? sale.receiptNumber : ret!.exchange?.receiptNumber ?? ret!.receiptNumber;
  const doneId = sale ? saleDoneId(sale.receiptNumber) : returnDoneId(ret!.receiptNumber, Date.parse(String(ret!.issuedAt)));
  return (
    <div data-testid={sale ? "sale-success" : "return-success"}>
      <p>{t(sale ? "sales.sale_done" : "sales.return_done", { number: receiptNumber })}</p>
      <ReceiptDeliveryPanel key={doneId} doneId={doneId} receiptNumber={receiptNumber} customer={ticket.successCustomer} />
      <Button onClick={() => ticketActions.empty()} data-testid="ticket-new">
        {t("sales.new_ticket")}
      </Button>
    </div>
  );
}
