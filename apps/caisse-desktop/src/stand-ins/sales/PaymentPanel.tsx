import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, NumberField } from "../../components/fields";
import { withDisplay } from "../../customer-display/access";
import { formatMoney } from "../../money";
import { randomId } from "./randomId";
import { changeCents, dueCents, paidCents, remainingCents, ticketActions, type TicketState } from "./ticketState";

// Stand-in for the payment panel: tenders of each kind, cash handed over
// and change, a card waiting on the terminal, cash rounding.
export function PaymentPanel({ ticket }: { ticket: TicketState }) {
  const { t } = useTranslation();
  const [received, setReceived] = useState<number | null>(null);
  return (
    <section className="pz-card" data-testid="payment-panel">
      <h3>{t("sales.payment_title")}</h3>
      <ul data-testid="payment-lines">
        {ticket.paymentLines.map((line, i) => (
          <li key={i} data-testid="payment-line" data-method={line.method}>
            {t(`sales.method_${line.method}`, { defaultValue: line.method })} {formatMoney(line.amountCents)}
            {line.cardLast4 ? ` •••• ${line.cardLast4}` : ""}
          </li>
        ))}
      </ul>
      <dl className="pz-activity">
        <dt>{t("sales.due")}</dt>
        <dd data-testid="payment-due">{formatMoney(dueCents(ticket))}</dd>
        <dt>{t("sales.paid")}</dt>
        <dd data-testid="payment-paid">{formatMoney(paidCents(ticket))}</dd>
        <dt>{t("sales.remaining")}</dt>
        <dd data-testid="payment-remaining">{formatMoney(remainingCents(ticket))}</dd>
        <dt>{t("sales.change")}</dt>
        <dd data-testid="payment-change">{formatMoney(changeCents(ticket))}</dd>
      </dl>
      <div className="pz-row pz-wrap">
        <NumberField label={t("sales.cash_received")} value={received} onChange={setReceived} data-testid="payment-cash-received" />
        <Button onClick={() => received !== null && ticketActions.addCash(received)} data-testid="payment-add-cash">
          {t("sales.add_cash")}
        </Button>
        <Button
          onClick={() => ticketActions.addPaymentLine({ method: "card", amountCents: remainingCents(ticket), cardLast4: "4242", cardBrand: "VISA" })}
          data-testid="payment-add-card"
        >
          {t("sales.add_card")}
        </Button>
        <Button
          onClick={() => ticketActions.addPaymentLine({ method: "meal_voucher", amountCents: Math.min(1000, remainingCents(ticket)), scheme: "swile" })}
          data-testid="payment-add-voucher"
        >
          {t("sales.add_voucher")}
        </Button>
        <Button onClick={() => ticketActions.setCardCapturePending(!ticket.cardCapturePending)} data-testid="payment-terminal-toggle">
          {ticket.cardCapturePending ? t("sales.terminal_done") : t("sales.terminal_wait")}
        </Button>
        <Button onClick={() => ticketActions.setCashRounding(ticket.cashRoundingCents === 0 ? -2 : 0)} data-testid="payment-cash-rounding">
          {t("sales.cash_rounding")}
        </Button>
      </div>
      {ticket.context?.kind === "deposit" && <DepositCardWait amountCents={ticket.context.amountCents} />}
    </section>
  );
}

// A security deposit taken on the card terminal: the display asks the
// customer to present the card until the terminal answers or validates.
function DepositCardWait({ amountCents }: { amountCents: number }) {
  const { t } = useTranslation();
  const [wait, setWait] = useState<{ requestId: string; validating: boolean } | null>(null);
  const showing = wait !== null && !wait.validating ? wait.requestId : null;
  useEffect(() => {
    if (showing === null) return;
    withDisplay((c) => c.beginCardWait({ requestId: showing, purpose: "caution_hold", amountCents }), undefined);
    return () => withDisplay((c) => c.endCardWait(showing), undefined);
  }, [showing, amountCents]);
  return (
    <div className="pz-row pz-wrap" data-testid="deposit-card-wait" data-state={wait === null ? "off" : wait.validating ? "validating" : "waiting"}>
      {wait === null ? (
        <Button onClick={() => setWait({ requestId: randomId("card-wait-"), validating: false })} data-testid="deposit-card-wait-start">
          {t("sales.deposit_card_start")}
        </Button>
      ) : (
        <>
          <Button onClick={() => setWait({ ...wait, validating: true })} data-testid="deposit-card-wait-validating">
            {t("sales.deposit_card_validating")}
          </Button>
          <Button onClick={() => setWait(null)} data-testid="deposit-card-wait-end">
            {t("sales.deposit_card_end")}
          </Button>
        </>
      )}
    </div>
  );
}
