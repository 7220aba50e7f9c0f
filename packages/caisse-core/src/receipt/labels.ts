import type { DocumentLocale } from "../locale";

// The texts printed by the receipt sections, one entry per document language.

/** Labels of the sale receipt; `vatBreakdown` takes the ISO code of the currency. */
export interface ReceiptLabels {
  date: string;
  receiptNumber: string;
  seller: string;
  exchangeReturn: string;
  bookingPaid: string;
  bookingRest: string;
  ecoPart: string;
  identifiers: string;
  articleCount: string;
  totalBeforeDiscount: string;
  lineDiscounts: string;
  total: string;
  change: string;
  vatBreakdown: (currency: string) => string;
  vatCode: string;
  vatRate: string;
  exclTax: string;
  vat: string;
  inclTax: string;
  vatTotal: string;
}

export const RECEIPT_LABELS: Readonly<Record<DocumentLocale, ReceiptLabels>> = {
  fr: {
    date: "Date",
    receiptNumber: "Ticket n°",
    seller: "Vendeur",
    exchangeReturn: "Échange — retour",
    bookingPaid: "Payé",
    bookingRest: "Reste à payer",
    ecoPart: "dont éco-part.",
    identifiers: "N° d'identification :",
    articleCount: "Nombre d'articles",
    totalBeforeDiscount: "Total avant remise",
    lineDiscounts: "Remises sur articles",
    total: "TOTAL",
    change: "Rendu",
    vatBreakdown: (currency) => `VENTILATION TVA (${currency})`,
    vatCode: "Code",
    vatRate: "Taux",
    exclTax: "HT",
    vat: "TVA",
    inclTax: "TTC",
    vatTotal: "Total",
  },
  en: {
    date: "Date",
    receiptNumber: "Receipt no.",
    seller: "Served by",
    exchangeReturn: "Exchange — return",
    bookingPaid: "Paid",
    bookingRest: "Balance due",
    ecoPart: "incl. eco-fee",
    identifiers: "Identification no.:",
    articleCount: "Items",
    totalBeforeDiscount: "Total before discount",
    lineDiscounts: "Item discounts",
    total: "TOTAL",
    change: "Change",
    vatBreakdown: (currency) => `VAT SUMMARY (${currency})`,
    vatCode: "Code",
    vatRate: "Rate",
    exclTax: "Net",
    vat: "VAT",
    inclTax: "Gross",
    vatTotal: "Total",
  },
  de: {
    date: "Datum",
    receiptNumber: "Beleg-Nr.",
    seller: "Es bediente",
    exchangeReturn: "Umtausch — Rückgabe",
    bookingPaid: "Bezahlt",
    bookingRest: "Restbetrag",
    ecoPart: "inkl. Öko-Beitrag",
    identifiers: "Identifikationsnr.:",
    articleCount: "Anzahl Artikel",
    totalBeforeDiscount: "Summe vor Rabatt",
    lineDiscounts: "Artikelrabatte",
    total: "SUMME",
    change: "Rückgeld",
    vatBreakdown: (currency) => `MWST-AUFSTELLUNG (${currency})`,
    vatCode: "Code",
    vatRate: "Satz",
    exclTax: "Netto",
    vat: "MwSt",
    inclTax: "Brutto",
    vatTotal: "Summe",
  },
  es: {
    date: "Fecha",
    receiptNumber: "Ticket n.º",
    seller: "Le atendió",
    exchangeReturn: "Cambio — devolución",
    bookingPaid: "Pagado",
    bookingRest: "Pendiente",
    ecoPart: "incl. ecotasa",
    identifiers: "N.º de identificación:",
    articleCount: "Número de artículos",
    totalBeforeDiscount: "Total antes de descuento",
    lineDiscounts: "Descuentos en artículos",
    total: "TOTAL",
    change: "Cambio",
    vatBreakdown: (currency) => `DESGLOSE IVA (${currency})`,
    vatCode: "Cód.",
    vatRate: "Tipo",
    exclTax: "Base",
    vat: "IVA",
    inclTax: "Total",
    vatTotal: "Total",
  },
  it: {
    date: "Data",
    receiptNumber: "Scontrino n.",
    seller: "Operatore",
    exchangeReturn: "Cambio — reso",
    bookingPaid: "Pagato",
    bookingRest: "Resto da pagare",
    ecoPart: "di cui eco-contr.",
    identifiers: "N. di identificazione:",
    articleCount: "Numero di articoli",
    totalBeforeDiscount: "Totale prima dello sconto",
    lineDiscounts: "Sconti sugli articoli",
    total: "TOTALE",
    change: "Resto",
    vatBreakdown: (currency) => `RIEPILOGO IVA (${currency})`,
    vatCode: "Cod.",
    vatRate: "Aliq.",
    exclTax: "Imp.",
    vat: "IVA",
    inclTax: "Tot.",
    vatTotal: "Totale",
  },
  nl: {
    date: "Datum",
    receiptNumber: "Bon nr.",
    seller: "Geholpen door",
    exchangeReturn: "Ruil — retour",
    bookingPaid: "Betaald",
    bookingRest: "Nog te betalen",
    ecoPart: "incl. milieubijdrage",
    identifiers: "Identificatienr.:",
    articleCount: "Aantal artikelen",
    totalBeforeDiscount: "Totaal voor korting",
    lineDiscounts: "Kortingen op artikelen",
    total: "TOTAAL",
    change: "Wisselgeld",
    vatBreakdown: (currency) => `BTW-OVERZICHT (${currency})`,
    vatCode: "Code",
    vatRate: "Tarief",
    exclTax: "Excl.",
    vat: "Btw",
    inclTax: "Incl.",
    vatTotal: "Totaal",
  },
  pl: {
    date: "Data",
    receiptNumber: "Paragon nr",
    seller: "Obsługiwał(a)",
    exchangeReturn: "Wymiana — zwrot",
    bookingPaid: "Zapłacono",
    bookingRest: "Do zapłaty",
    ecoPart: "w tym opł. ekolog.",
    identifiers: "Nr identyfikacyjny:",
    articleCount: "Liczba artykułów",
    totalBeforeDiscount: "Suma przed rabatem",
    lineDiscounts: "Rabaty na artykuły",
    total: "SUMA",
    change: "Reszta",
    vatBreakdown: (currency) => `ZESTAWIENIE VAT (${currency})`,
    vatCode: "Kod",
    vatRate: "Stawka",
    exclTax: "Netto",
    vat: "VAT",
    inclTax: "Brutto",
    vatTotal: "Suma",
  },
  pt: {
    date: "Data",
    receiptNumber: "Talão n.º",
    seller: "Atendido por",
    exchangeReturn: "Troca — devolução",
    bookingPaid: "Pago",
    bookingRest: "Resta pagar",
    ecoPart: "incl. ecovalor",
    identifiers: "N.º de identificação:",
    articleCount: "Número de artigos",
    totalBeforeDiscount: "Total antes do desconto",
    lineDiscounts: "Descontos nos artigos",
    total: "TOTAL",
    change: "Troco",
    vatBreakdown: (currency) => `RESUMO IVA (${currency})`,
    vatCode: "Cód.",
    vatRate: "Taxa",
    exclTax: "Base",
    vat: "IVA",
    inclTax: "Total",
    vatTotal: "Total",
  },
};

/** Texts for gift cards, which are sold without VAT. */
export interface GiftCardCopy {
  lineLabel: string;
  recapRow: string;
  vatMention: string;
  slipTitle: string;
  validUntil: (date: string) => string;
  allShops: (name: string) => string;
  cardTitle: string;
  cardTerms: (name: string) => string;
}

export const GIFT_CARD_COPY: Readonly<Record<DocumentLocale, GiftCardCopy>> = {
  fr: {
    lineLabel: "Carte cadeau (bon d'achat multi-usage)",
    recapRow: "Cartes cadeaux",
    vatMention: "Carte cadeau : bon d'achat multi-usage, vendu sans TVA ; la TVA est due lors de l'utilisation de la carte.",
    slipTitle: "CARTE CADEAU",
    validUntil: (date) => `Valable jusqu'au ${date}`,
    allShops: (name) => `Utilisable dans toutes les boutiques de ${name}`,
    cardTitle: "CARTE CADEAU",
    cardTerms: (name) => `Utilisable dans toutes les boutiques de ${name}. Non remboursable et non échangeable contre des espèces.`,
  },
  en: {
    lineLabel: "Gift card (multi-purpose voucher)",
    recapRow: "Gift cards",
    vatMention: "Gift card: multi-purpose voucher, sold without VAT; VAT is due when the card is used.",
    slipTitle: "GIFT CARD",
    validUntil: (date) => `Valid until ${date}`,
    allShops: (name) => `Usable in all ${name} shops`,
    cardTitle: "GIFT CARD",
    cardTerms: (name) => `Usable in all ${name} shops. Not refundable and not exchangeable for cash.`,
  },
  de: {
    lineLabel: "Geschenkkarte (Mehrzweck-Gutschein)",
    recapRow: "Geschenkkarten",
    vatMention: "Geschenkkarte: Mehrzweck-Gutschein, ohne Umsatzsteuer verkauft; die Umsatzsteuer fällt bei der Einlösung der Karte an.",
    slipTitle: "GESCHENKKARTE",
    validUntil: (date) => `Gültig bis ${date}`,
    allShops: (name) => `Einlösbar in allen Filialen von ${name}`,
    cardTitle: "GESCHENKKARTE",
    cardTerms: (name) => `Einlösbar in allen Filialen von ${name}. Nicht erstattungsfähig und nicht in bar auszahlbar.`,
  },
  es: {
    lineLabel: "Tarjeta regalo (bono multiuso)",
    recapRow: "Tarjetas regalo",
    vatMention: "Tarjeta regalo: bono multiuso, vendido sin IVA; el IVA se devenga al utilizar la tarjeta.",
    slipTitle: "TARJETA REGALO",
    validUntil: (date) => `Válida hasta el ${date}`,
    allShops: (name) => `Utilizable en todas las tiendas de ${name}`,
    cardTitle: "TARJETA REGALO",
    cardTerms: (name) => `Utilizable en todas las tiendas de ${name}. No reembolsable ni canjeable por dinero en efectivo.`,
  },
  it: {
    lineLabel: "Carta regalo (buono multiuso)",
    recapRow: "Carte regalo",
    vatMention: "Carta regalo: buono multiuso, venduto senza IVA; l'IVA è dovuta al momento dell'utilizzo della carta.",
    slipTitle: "CARTA REGALO",
    validUntil: (date) => `Valida fino al ${date}`,
    allShops: (name) => `Utilizzabile in tutti i negozi di ${name}`,
    cardTitle: "CARTA REGALO",
    cardTerms: (name) => `Utilizzabile in tutti i negozi di ${name}. Non rimborsabile e non convertibile in denaro.`,
  },
  nl: {
    lineLabel: "Cadeaukaart (multifunctionele voucher)",
    recapRow: "Cadeaukaarten",
    vatMention: "Cadeaukaart: multifunctionele voucher, verkocht zonder btw; de btw is verschuldigd bij gebruik van de kaart.",
    slipTitle: "CADEAUKAART",
    validUntil: (date) => `Geldig tot ${date}`,
    allShops: (name) => `Bruikbaar in alle winkels van ${name}`,
    cardTitle: "CADEAUKAART",
    cardTerms: (name) => `Bruikbaar in alle winkels van ${name}. Niet terugbetaalbaar en niet inwisselbaar voor contanten.`,
  },
  pl: {
    lineLabel: "Karta podarunkowa (bon wielofunkcyjny)",
    recapRow: "Karty podarunkowe",
    vatMention: "Karta podarunkowa: bon wielofunkcyjny, sprzedany bez VAT; VAT jest należny przy użyciu karty.",
    slipTitle: "KARTA PODARUNKOWA",
    validUntil: (date) => `Ważna do ${date}`,
    allShops: (name) => `Do wykorzystania we wszystkich sklepach ${name}`,
    cardTitle: "KARTA PODARUNKOWA",
    cardTerms: (name) => `Do wykorzystania we wszystkich sklepach ${name}. Nie podlega zwrotowi ani wymianie na gotówkę.`,
  },
  pt: {
    lineLabel: "Cartão presente (vale multiusos)",
    recapRow: "Cartões presente",
    vatMention: "Cartão presente: vale multiusos, vendido sem IVA; o IVA é devido quando o cartão é utilizado.",
    slipTitle: "CARTÃO PRESENTE",
    validUntil: (date) => `Válido até ${date}`,
    allShops: (name) => `Utilizável em todas as lojas de ${name}`,
    cardTitle: "CARTÃO PRESENTE",
    cardTerms: (name) => `Utilizável em todas as lojas de ${name}. Não reembolsável nem trocável por dinheiro.`,
  },
};

/** The supervisor line of the training band. */
export interface TrainingLabels {
  supervisedBy: (name: string) => string;
  unsupervised: string;
}

export const TRAINING_LABELS: Readonly<Record<DocumentLocale, TrainingLabels>> = {
  fr: {
    supervisedBy: (name) => `Entraînement — sous la responsabilité de ${name}`,
    unsupervised: "Entraînement",
  },
  en: {
    supervisedBy: (name) => `Training — under the responsibility of ${name}`,
    unsupervised: "Training",
  },
  de: {
    supervisedBy: (name) => `Training — unter der Verantwortung von ${name}`,
    unsupervised: "Training",
  },
  es: {
    supervisedBy: (name) => `Entrenamiento — bajo la responsabilidad de ${name}`,
    unsupervised: "Entrenamiento",
  },
  it: {
    supervisedBy: (name) => `Addestramento — sotto la responsabilità di ${name}`,
    unsupervised: "Addestramento",
  },
  nl: {
    supervisedBy: (name) => `Training — onder verantwoordelijkheid van ${name}`,
    unsupervised: "Training",
  },
  pl: {
    supervisedBy: (name) => `Szkolenie — pod odpowiedzialnością ${name}`,
    unsupervised: "Szkolenie",
  },
  pt: {
    supervisedBy: (name) => `Formação — sob a responsabilidade de ${name}`,
    unsupervised: "Formação",
  },
};
