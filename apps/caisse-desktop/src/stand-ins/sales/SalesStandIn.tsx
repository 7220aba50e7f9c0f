import { useTranslation } from "react-i18next";
import { Button, Notice } from "../../components/fields";
import { formatMoney } from "../../money";
import { lineDisplayName } from "@pelzo/caisse-core";
import { setTillBusy, useTillBusy } from "../../shell/flags";
import type { TillActivity } from "../../shell/activity";
import { ticketActions, totalCents, useTicketState } from "./ticketState";

// Stand-in for the sales screen: plain controls that put the ticket in the
// states the rest of the till reacts to.
export function SalesStandIn({ installing, activity }: { installing: boolean; activity: TillActivity }) {
  const { t } = useTranslation();
  const ticket = useTicketState();
  const busy = useTillBusy();
  return (
    <div className="pz-sales" data-testid="sales-stand-in">
      <p className="pz-hint">{t("sales.stand_in_note")}</p>
      {installing && (
        <Notice tone="information" data-testid="sales-installing">
          {t("sales.installing")}
        </Notice>
      )}
      <ul className="pz-ticket-lines" data-testid="ticket-lines">
        {ticket.cart.map((line, i) => (
          <li key={i} data-testid="ticket-line">
            <span>
              {line.quantity} × {lineDisplayName(line)}
            </span>
            <span>{formatMoney(line.quantity * line.unit_ttc_cents)}</span>
          </li>
        ))}
      </ul>
      <p data-testid="ticket-total">
        {t("sales.total")} {formatMoney(totalCents(ticket))}
      </p>
      <div className="pz-row pz-wrap">
        <Button onClick={() => ticketActions.addLine()} data-testid="ticket-add-line">
          {t("sales.add_line")}
        </Button>
        <Button onClick={() => ticketActions.empty()} data-testid="ticket-empty">
          {t("sales.empty_ticket")}
        </Button>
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
        <Button onClick={() => setTillBusy(!busy)} data-testid={busy ? "till-busy-off" : "till-busy-on"}>
          {busy ? t("sales.busy_off") : t("sales.busy_on")}
        </Button>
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
