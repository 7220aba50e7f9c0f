import { useEffect, useRef } from "react";
import type { CartScreen, DisplayLine, PaymentScreen } from "@pelzo/caisse-core";
import { useDisplay } from "../context";
import { formatPercentage } from "../../../money";
import { amount, figureSize, minus } from "../money";
import { u } from "./common";
import { cartFigure, discountPercent, paymentFigure, reductionLabel, tenderLabel, type BigFigure } from "./ticket-texts";

type Ticket = Omit<CartScreen, "type">;

// Keeps a hyphenated word whole: the line may break between words only.
function keepHyphens(text: string) {
  return text.split(/(\s+)/).map((part, i) => (part.includes("-") ? <span key={i} className="pz-cd-nowrap">{part}</span> : part));
}

function LineRow({ line, roomy, newest, first }: { line: DisplayLine; roomy: boolean; newest: boolean; first: boolean }) {
  const { t } = useDisplay();
  const percent = discountPercent(line);
  const name = line.role === "deposit" ? t("line_deposit") : line.label;
  const ref = useRef<HTMLLIElement>(null);
  return (
    <li
      ref={ref}
      className={"pz-cd-line" + (roomy ? " pz-cd-line--roomy" : "") + (newest ? " pz-cd-line--newest" : "") + (first ? " pz-cd-line--enter" : "")}
      data-testid={`line-${line.key}`}
      data-newest={newest || undefined}
      style={{ minHeight: u(roomy ? 152 : 112) }}
    >
      <div className="pz-cd-line-left">
        <div className="pz-cd-line-name" style={{ fontSize: u(roomy ? 40 : 30) }}>
          {keepHyphens(name)}
        </div>
        {line.role === "balance" && <div className="pz-cd-line-sub">{t("line_balance")}</div>}
        {line.referenceUnitTtcCents !== undefined && line.unitTtcCents !== null && (
          <div className="pz-cd-line-sub" data-testid="line-reference">
            <s>{amount(line.referenceUnitTtcCents)}</s>
            {" → "}
            {amount(line.unitTtcCents)}
          </div>
        )}
        {line.quantity > 1 && (
          <div className="pz-cd-line-sub" data-testid="line-quantity">
            {line.unitTtcCents === null ? t("line_quantity", { quantity: line.quantity }) : `${line.quantity} × ${amount(line.unitTtcCents)}`}
          </div>
        )}
        {percent !== null && (
          <span className="pz-cd-badge" data-testid="line-badge">
            {t("reduction_badge", { percent: formatPercentage(percent) })}
          </span>
        )}
      </div>
      <div className="pz-cd-line-right" style={{ fontSize: u(roomy ? 44 : 32) }}>
        {line.reductionCents > 0 && <s className="pz-cd-line-gross">{amount(line.grossTtcCents)}</s>}
        <span data-testid="line-net">{amount(line.netTtcCents)}</span>
      </div>
    </li>
  );
}

function Lines({ ticket }: { ticket: Ticket }) {
  const { highlight, t } = useDisplay();
  const roomy = ticket.lines.length + (ticket.returned ? 1 : 0) <= 4;
  const list = useRef<HTMLUListElement>(null);
  useEffect(() => {
    if (!highlight) return;
    const row = list.current?.querySelector<HTMLElement>(`[data-testid="line-${CSS.escape(highlight)}"]`);
    row?.scrollIntoView?.({ block: "nearest" });
  }, [highlight, ticket.lines.length]);
  return (
    <ul className="pz-cd-lines" ref={list} data-testid="ticket-lines">
      {ticket.returned && (
        <li className={"pz-cd-line" + (roomy ? " pz-cd-line--roomy" : "")} data-testid="line-returned" style={{ minHeight: u(roomy ? 152 : 112) }}>
          <div className="pz-cd-line-left">
            <div className="pz-cd-line-name" style={{ fontSize: u(roomy ? 40 : 30) }}>
              {t("returned_amount")}
            </div>
          </div>
          <div className="pz-cd-line-right" style={{ fontSize: u(roomy ? 44 : 32) }}>
            {minus(ticket.returned.refundCents)}
          </div>
        </li>
      )}
      {ticket.lines.map((line) => (
        <LineRow key={line.key} line={line} roomy={roomy} newest={line.key === highlight} first={ticket.lines.length === 1} />
      ))}
    </ul>
  );
}

function Row({ label, value, testId, strong }: { label: string; value: string; testId?: string; strong?: boolean }) {
  return (
    <div className={"pz-cd-row" + (strong ? " pz-cd-row--strong" : "")} data-testid={testId}>
      <span>{label}</span>
      <span>{value}</span>
    </div>
  );
}

function Figure({ figure, eco }: { figure: BigFigure; eco: number }) {
  const { t } = useDisplay();
  const text = amount(figure.cents);
  return (
    <div className="pz-cd-figure" data-testid="big-figure">
      <div className={"pz-cd-figure-label" + (figure.instruction ? " pz-cd-figure-label--instruction" : "")} data-testid="big-figure-label">
        {figure.label}
      </div>
      <div className="pz-cd-figure-amount" data-testid="big-figure-amount" style={{ fontSize: u(figureSize(text)) }}>
        {text}
      </div>
      {figure.showEco && eco > 0 && <div className="pz-cd-small" data-testid="eco-part">{t("eco_part", { amount: amount(eco) })}</div>}
      {figure.note && <div className="pz-cd-small" data-testid="figure-note">{figure.note}</div>}
    </div>
  );
}

function Adjustments({ ticket }: { ticket: Ticket }) {
  const { t } = useDisplay();
  const { totals, tradeIn } = ticket;
  return (
    <>
      {totals.reductions.length > 0 && (
        <div className="pz-cd-block" data-testid="reductions">
          <Row label={t("subtotal")} value={amount(totals.subtotalCents)} testId="subtotal" />
          {totals.reductions.map((r, i) => (
            <Row key={i} label={reductionLabel(t, r)} value={minus(r.amountCents)} testId={`reduction-${i}`} />
          ))}
          <hr className="pz-cd-divider" />
        </div>
      )}
      {tradeIn && (
        <div className="pz-cd-block" data-testid="trade-ins">
          <Row label={t("total")} value={amount(totals.totalTtcCents)} />
          {tradeIn.objects.map((o) => (
            <Row key={o.key} label={t("trade_in_row", { object: o.label })} value={minus(o.valueCents)} testId={o.key} />
          ))}
          <hr className="pz-cd-divider" />
        </div>
      )}
    </>
  );
}

function Ledger({ screen }: { screen: PaymentScreen }) {
  const { t } = useDisplay();
  if (screen.payments.length === 0 && !screen.terminalPending) return null;
  return (
    <div className="pz-cd-block" data-testid="ledger">
      <Row label={screen.tradeIn ? t("remaining") : t("total")} value={amount(screen.dueCents)} testId="ledger-due" />
      <div className="pz-cd-ledger-heading">{t("payments_heading")}</div>
      {screen.payments.map((p) => (
        <Row key={p.key} label={tenderLabel(t, p)} value={amount(p.amountCents)} testId={p.key} />
      ))}
      {screen.terminalPending && (
        <div className="pz-cd-row" data-testid="pending-row">
          <span>
            <span className="pz-cd-dot" aria-hidden="true" />
            {t("method_card")}
            {" · "}
            {t("pending")}
          </span>
          <span>{amount(screen.terminalPendingCents)}</span>
        </div>
      )}
      {screen.payments.length > 1 && (
        <>
          <hr className="pz-cd-divider" />
          {screen.changeCents > 0 ? (
            <Row label={t("received")} value={amount(screen.receivedCents)} testId="ledger-received" strong />
          ) : (
            <Row label={t("paid")} value={amount(screen.paidCents)} testId="ledger-paid" strong />
          )}
        </>
      )}
    </div>
  );
}

export function CartView({ screen }: { screen: CartScreen }) {
  const { t } = useDisplay();
  return (
    <div className="pz-cd-ticket" data-testid="screen-cart">
      <Lines ticket={screen} />
      <aside className="pz-cd-panel" style={{ width: u(640) }}>
        <Adjustments ticket={screen} />
        <Figure figure={cartFigure(t, screen)} eco={screen.totals.ecoPartCents} />
      </aside>
    </div>
  );
}

export function PaymentView({ screen }: { screen: PaymentScreen }) {
  const { t } = useDisplay();
  return (
    <div className="pz-cd-ticket" data-testid="screen-payment">
      <Lines ticket={screen} />
      <aside className="pz-cd-panel" style={{ width: u(640) }}>
        <Adjustments ticket={screen} />
        <Ledger screen={screen} />
        <Figure figure={paymentFigure(t, screen)} eco={screen.totals.ecoPartCents} />
      </aside>
    </div>
  );
}
