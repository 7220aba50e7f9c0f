import { formatReceiptDate, formatReceiptTime, receiptContext, type Instant, type ReceiptContext } from "../receipt/context";
import type { DocumentLocale } from "../locale";
import { paymentLabel } from "../receipt/line-texts";
import type { PaperGeometry } from "../receipt/paper";
import type { ReceiptRow } from "../receipt/row";
import { shopLegalLines, type ShopLegal } from "../receipt/shop-legal";
import { trainingMarking } from "../receipt/training";
import type { VatBreakdownLine } from "../receipt/vat-summary";
import { vatFromTtc } from "../vat/breakdown";
import { giftCardSlipRows, type GiftCardSlipCard } from "./gift-card-slip";
import { saleReceiptRows, type ReceiptLine, type SaleReceiptDocument } from "./sale-receipt";

/** The company identity (GET /company), as far as receipts read it. */
export interface CompanyIdentity {
  legal_name?: string | null;
  legal_form?: string | null;
  vat_regime?: string | null;
  registration_number?: string | null;
  registry_number?: string | null;
  registry_locality?: string | null;
  legal_country_code?: string | null;
}

/** The establishment's legal record (GET /establishments/me/legal). */
export interface EstablishmentLegal {
  commercial_name?: string | null;
  legal_country_code?: string | null;
  registration_number?: string | null;
  activity_code?: string | null;
  website?: string | null;
  address_line1?: string | null;
  address_line2?: string | null;
  postal_code?: string | null;
  city?: string | null;
  country?: string | null;
  contact_phone?: string | null;
  receipt_footer?: string | null;
  logo_url?: string | null;
}

/** The establishment's document settings (GET /establishments/me/locale). */
export interface DocumentSettings {
  locale?: string | null;
  timezone?: string | null;
}

/** What the page knows that the records do not: the active currency and a running training session. */
export interface ReceiptSession {
  currency: string | null;
  training?: { supervisorName: string | null } | null;
}

/** Looks a translation key up in one language, such as i18next's `t` with `lng`. */
export type Translator = (key: string, options: { lng: string }) => string;

export function receiptContextFor(
  establishment: EstablishmentLegal | null | undefined,
  settings: DocumentSettings | null | undefined,
  session: ReceiptSession,
): ReceiptContext {
  const ctx = receiptContext({
    legal_country_code: establishment?.legal_country_code ?? null,
    document_locale: settings?.locale ?? null,
    timezone: settings?.timezone ?? null,
    currency: session.currency,
  });
  if (session.training) ctx.training = trainingMarking(ctx, session.training.supervisorName);
  return ctx;
}

const orNull = (value: string | null | undefined): string | null => (typeof value === "string" ? value : null);

export function shopLegalFor(
  company: CompanyIdentity | null | undefined,
  establishment: EstablishmentLegal | null | undefined,
  ctx: ReceiptContext,
  receiptFooter: string | null | undefined,
  operatorFirstName: string | null | undefined,
): ShopLegal {
  return {
    commercial_name: orNull(establishment?.commercial_name),
    establishment_name: null,
    company_legal_name: orNull(company?.legal_name),
    company_legal_form: orNull(company?.legal_form),
    company_legal_country_code: orNull(company?.legal_country_code),
    company_registration_number: orNull(company?.registration_number),
    company_registry_number: orNull(company?.registry_number),
    company_registry_locality: orNull(company?.registry_locality),
    company_vat_regime: orNull(company?.vat_regime),
    legal_country_code: orNull(establishment?.legal_country_code),
    registration_number: orNull(establishment?.registration_number),
    activity_code: orNull(establishment?.activity_code),
    address_line1: orNull(establishment?.address_line1),
    address_line2: orNull(establishment?.address_line2),
    postal_code: orNull(establishment?.postal_code),
    city: orNull(establishment?.city),
    country: orNull(establishment?.country),
    website: orNull(establishment?.website),
    document_locale: ctx.locale,
    receipt_footer: orNull(receiptFooter),
    operator_first_name: orNull(operatorFirstName),
  };
}

export type SampleReceiptPart = Pick<
  SaleReceiptDocument,
  | "lines"
  | "vat_breakdown"
  | "total_ht_cents"
  | "total_vat_cents"
  | "total_ttc_cents"
  | "receipt_number"
  | "licence_number"
  | "change_cents"
>;

// The sample names when the translator has none: a key must never reach paper.
const SAMPLE_NAMES: Readonly<Record<DocumentLocale, readonly [string, string]>> = {
  fr: ["Exemple d'article", "Exemple de prestation"],
  en: ["Sample item", "Sample service"],
  de: ["Beispielartikel", "Beispieldienstleistung"],
  es: ["Artículo de ejemplo", "Servicio de ejemplo"],
  it: ["Articolo di esempio", "Servizio di esempio"],
  nl: ["Voorbeeldartikel", "Voorbeelddienst"],
  pl: ["Przykładowy artykuł", "Przykładowa usługa"],
  pt: ["Artigo de exemplo", "Serviço de exemplo"],
};

function sampleName(ctx: ReceiptContext, translate: Translator, key: string, fallback: string): string {
  const text = translate(key, { lng: ctx.locale });
  const answered = typeof text === "string" ? text.trim() : "";
  // i18next answers a missing key with the key, or its part after the namespace.
  const isKey = answered === key || answered === key.slice(key.indexOf(".") + 1);
  return answered === "" || isKey ? fallback : answered;
}

/** Two sample lines at the profile's two preview rates, with their VAT worked out as on a real sale. */
export function sampleReceiptDocument(ctx: ReceiptContext, translate: Translator): SampleReceiptPart {
  const [first, second] = ctx.pack.vat.previewRates;
  const [article, service] = SAMPLE_NAMES[ctx.locale];
  const lines: ReceiptLine[] = [
    { product_name: sampleName(ctx, translate, "legal.preview_sample_article", article), quantity: 1, unit_ttc_cents: 2400, vat_rate: first },
    { product_name: sampleName(ctx, translate, "legal.preview_sample_service", service), quantity: 2, unit_ttc_cents: 1500, vat_rate: second },
  ];
  const vat_breakdown: VatBreakdownLine[] = lines.map((line) => {
    const v = vatFromTtc(line.unit_ttc_cents * line.quantity, line.vat_rate, ctx.currency);
    return {
      vat_rate: line.vat_rate,
      vat_scheme: "normal",
      vat_treatment: "standard",
      net_ht_cents: v.htCents,
      net_vat_cents: v.vatCents,
      net_ttc_cents: v.ttcCents,
    };
  });
  const sum = (pick: (l: VatBreakdownLine) => number): number => vat_breakdown.reduce((s, l) => s + pick(l), 0);
  return {
    lines,
    vat_breakdown,
    total_ht_cents: sum((l) => l.net_ht_cents),
    total_vat_cents: sum((l) => l.net_vat_cents),
    total_ttc_cents: sum((l) => l.net_ttc_cents),
    receipt_number: "RCT-000128",
    licence_number: "PZC-000001",
    change_cents: 0,
  };
}

/**
 * The shop's sample receipt, as the printer test and the ticket preview show
 * it; null when the shop has neither a name nor a single legal line to print.
 */
export function shopSampleReceiptRows(
  company: CompanyIdentity | null | undefined,
  establishment: EstablishmentLegal | null | undefined,
  settings: DocumentSettings | null | undefined,
  receiptFooter: string | null | undefined,
  showOperator: boolean,
  operatorFirstName: string | null | undefined,
  hasLogo: boolean,
  paper: PaperGeometry,
  translate: Translator,
  session: ReceiptSession,
  now: Instant = Date.now(),
): ReceiptRow[] | null {
  const ctx = receiptContextFor(establishment, settings, session);
  const footer = typeof receiptFooter === "string" && receiptFooter.trim() !== "" ? receiptFooter : null;
  const legal = shopLegalFor(company, establishment, ctx, footer, showOperator ? operatorFirstName : null);
  const { header, mentions } = shopLegalLines(legal);
  if (header === null && mentions.length === 0) return null;
  const sample = sampleReceiptDocument(ctx, translate);
  return saleReceiptRows(
    {
      ...sample,
      ctx,
      legal,
      has_logo: hasLogo,
      phone: establishment?.contact_phone ?? null,
      occurred_at_label: `${formatReceiptDate(ctx, now)} ${formatReceiptTime(ctx, now)}`,
      payments: [{ label: paymentLabel(ctx, "card", "short"), tendered_cents: sample.total_ttc_cents }],
    },
    paper,
  );
}

/** The gift-card slip of a card, or null when the shop identity is missing or the card has no expiry. */
export function giftCardSlipFor(
  company: CompanyIdentity | null | undefined,
  establishment: EstablishmentLegal | null | undefined,
  settings: DocumentSettings | null | undefined,
  card: GiftCardSlipCard,
  receiptNumber: string,
  occurredAt: Instant,
  paper: PaperGeometry,
  session: ReceiptSession,
): ReceiptRow[] | null {
  if (!company && !establishment) return null;
  if (card.expires_at === null || card.expires_at === undefined || card.expires_at === "") return null;
  const ctx = receiptContextFor(establishment, settings, session);
  return giftCardSlipRows(
    {
      ctx,
      legal: shopLegalFor(company, establishment, ctx, null, null),
      has_logo: false,
      phone: establishment?.contact_phone ?? null,
      card,
      receipt_number: receiptNumber,
      occurred_at: occurredAt,
    },
    paper,
  );
}
