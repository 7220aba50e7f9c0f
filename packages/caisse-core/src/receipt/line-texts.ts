import { lineDisplayName, type NamedLine } from "../sales/line-name";
import { PAYMENT_SCHEMES, type PaymentMethod } from "../sales/payments";
import { formatReceiptMoney, formatReceiptPercent, type Instant, type ReceiptContext } from "./context";

export type ItemCondition = "new" | "used" | "refurbished";

/** The fields of a sale line the line texts read. */
export interface PricedLine extends NamedLine {
  quantity: number;
  unit_ttc_cents: number;
  vat_rate: number;
  vat_scheme?: string | null;
  condition?: ItemCondition | null;
  eco_part_ttc_cents?: number | null;
  unit_identifiers?: readonly string[] | null;
  line_discount_cents?: number | null;
  /** Typed percentage; the backend may send it as a decimal text. */
  line_discount_input_percent?: number | string | null;
  line_discount_input_cents?: number | null;
  price_rule_label?: string | null;
  list_unit_ttc_cents?: number | null;
  reference_unit_ttc_cents?: number | null;
}

export interface TicketAdjustment {
  kind: "promo_code" | (string & {});
  label?: string | null;
  input_percent?: number | string | null;
  input_cents?: number | null;
  amount_cents: number;
}

function asNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** What the operator typed for a discount: the percentage, else the amount, else the discount itself. */
function discountInput(
  ctx: ReceiptContext,
  percent: unknown,
  cents: number | null | undefined,
  amount: number | null | undefined,
): string {
  const p = asNumber(percent);
  if (p !== null) return formatReceiptPercent(ctx, p);
  const c = asNumber(cents);
  if (c !== null) return formatReceiptMoney(ctx, c);
  return formatReceiptMoney(ctx, asNumber(amount) ?? 0);
}

export function adjustmentLabel(ctx: ReceiptContext, adjustment: TicketAdjustment): string {
  if (adjustment.kind === "promo_code") {
    const code = typeof adjustment.label === "string" ? adjustment.label.trim() : "";
    return code !== "" ? `${ctx.common.promoCode} ${code}` : ctx.common.promoCode;
  }
  return `${ctx.common.discount} ${discountInput(ctx, adjustment.input_percent, adjustment.input_cents, adjustment.amount_cents)}`;
}

export function lineDiscountLabel(
  ctx: ReceiptContext,
  line: Pick<PricedLine, "line_discount_input_percent" | "line_discount_input_cents" | "line_discount_cents">,
): string {
  return `${ctx.common.discount} ${discountInput(ctx, line.line_discount_input_percent, line.line_discount_input_cents, line.line_discount_cents)}`;
}

export function conditionLabel(ctx: ReceiptContext, condition: ItemCondition | string | null | undefined): string | null {
  if (condition === "used") return ctx.common.condition.used;
  if (condition === "refurbished") return ctx.common.condition.refurbished;
  return null;
}

export interface PriceRuleOptions {
  width: "full" | "short";
  inclTax?: boolean;
}

// The reduction from a former price to the paid one, in negative basis points.
function reductionBasisPoints(former: number, paid: number): number | null {
  if (former <= paid) return null;
  const n = Math.trunc(((former - paid) * 10000) / former);
  return n === 0 ? null : -n;
}

/** The lines explaining a price rule: the discount against the list price, then the reference price. */
export function priceRuleLines(ctx: ReceiptContext, line: PricedLine, options: PriceRuleOptions): string[] {
  const rule = typeof line.price_rule_label === "string" ? line.price_rule_label.trim() : "";
  if (rule === "") return [];
  const paid = line.unit_ttc_cents;
  const list = asNumber(line.list_unit_ttc_cents);
  const reference = asNumber(line.reference_unit_ttc_cents);
  // A rule that raised the price has nothing to boast about.
  if (list !== null && list < paid) return [];
  const price = (cents: number): string =>
    formatReceiptMoney(ctx, cents) + (options.inclTax ? ` ${ctx.common.inclTax}` : "");
  const out: string[] = [];

  if (list !== null && list > paid) {
    const r = reductionBasisPoints(list, paid);
    const off = r !== null ? formatReceiptPercent(ctx, Math.abs(r) / 100) : formatReceiptMoney(ctx, list - paid);
    const text = `${ctx.common.discountedPrice} -${off}`;
    if (reference !== null && reference > paid && reference === list) out.push(text);
    else {
      const catalog = options.width === "short" ? ctx.common.catalogPriceShort(price(list)) : ctx.common.catalogPrice(price(list));
      out.push(`${text} (${catalog})`);
    }
  }
  if (reference !== null && reference > paid) {
    const r = reductionBasisPoints(reference, paid);
    const text = ctx.common.priceReference(price(reference));
    out.push(r !== null ? `${text} (${formatReceiptPercent(ctx, r / 100)})` : text);
  }
  return out;
}

/** The printed name of a payment: its card scheme when it matches the method, else the method's name. */
export function paymentLabel(
  ctx: ReceiptContext,
  method: PaymentMethod | string,
  width: "full" | "short" = "full",
  scheme?: string | null,
): string {
  const known = scheme ? PAYMENT_SCHEMES[scheme] : undefined;
  if (known && known.kind === method) return known.displayName;
  const names: Readonly<Record<string, string>> = width === "short" ? ctx.common.paymentMethodsShort : ctx.common.paymentMethods;
  return names[method] ?? method;
}

/** The last instant a card is valid: one millisecond before it expires, so a midnight expiry prints the day before. */
export function lastValidDay(instant: Instant): Date {
  const ms = instant instanceof Date ? instant.getTime() : new Date(instant).getTime();
  return new Date(ms - 1);
}

export type ReceiptItem<L, P> = { kind: "line"; line: L } | { kind: "pack"; pack: P; lines: L[] };

export interface PackKeyReaders<L, P> {
  lineKey: (line: L) => string | null | undefined;
  packKey: (pack: P) => string;
}

/** The receipt's items in order: single lines, and packs standing where their first line stood. */
export function groupPacks<L, P>(lines: readonly L[], packs: readonly P[], keys: PackKeyReaders<L, P>): ReceiptItem<L, P>[] {
  const byKey = new Map<string, P>();
  for (const p of packs) byKey.set(keys.packKey(p), p);
  const items: ReceiptItem<L, P>[] = [];
  const open = new Map<string, { kind: "pack"; pack: P; lines: L[] }>();
  for (const line of lines) {
    const key = keys.lineKey(line);
    const pack = key !== null && key !== undefined ? byKey.get(key) : undefined;
    if (key === null || key === undefined || pack === undefined) {
      items.push({ kind: "line", line });
      continue;
    }
    let item = open.get(key);
    if (!item) {
      item = { kind: "pack", pack, lines: [] };
      open.set(key, item);
      items.push(item);
    }
    item.lines.push(line);
  }
  return items;
}

/** The components of a pack with like lines merged, quantities, eco parts and identifiers added up. */
export function mergePackComponents<L extends PricedLine>(lines: readonly L[]): L[] {
  const merged = new Map<string, L>();
  for (const line of lines) {
    const key = JSON.stringify([lineDisplayName(line), line.vat_rate, line.vat_scheme ?? "", line.condition ?? ""]);
    const seen = merged.get(key);
    if (!seen) {
      merged.set(key, { ...line, unit_identifiers: line.unit_identifiers ? [...line.unit_identifiers] : line.unit_identifiers });
      continue;
    }
    seen.quantity += line.quantity;
    const eco = (seen.eco_part_ttc_cents ?? 0) + (line.eco_part_ttc_cents ?? 0);
    if (seen.eco_part_ttc_cents != null || line.eco_part_ttc_cents != null) seen.eco_part_ttc_cents = eco;
    if (line.unit_identifiers && line.unit_identifiers.length > 0) {
      seen.unit_identifiers = [...(seen.unit_identifiers ?? []), ...line.unit_identifiers];
    }
  }
  return [...merged.values()];
}
