import { useEffect, useState, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import {
  PAPER_80MM,
  barcodeBars,
  barcodeWidthWithQuietZones,
  emphasisStyle,
  encodeBarcode,
  receiptContextFor,
  shopSampleReceiptRows,
  type CompanyIdentity,
  type DocumentSettings,
  type EstablishmentLegal,
  type ReceiptRow,
  type Translator,
} from "@pelzo/caisse-core";
import { documentTranslator } from "../i18n";
import { useViewer } from "../team/viewer";
import { currentReceiptSession } from "./receiptSession";

const FONT_PX = 11;
const BAR_UNITS = 24;

export interface BarcodeDrawing {
  /** Width of the viewing box in modules, quiet zones included. */
  width: number;
  /** Each dark run as (x, width) in modules. */
  bars: [x: number, width: number][];
}

/** The bars of the symbol `encodeBarcode` picks, centred between their quiet zones; null when it cannot encode the value. */
export function barcodeDrawing(value: string): BarcodeDrawing | null {
  const symbol = encodeBarcode(value);
  if (!symbol) return null;
  const width = barcodeWidthWithQuietZones(symbol);
  const offset = (width - symbol.modules.length) / 2;
  return { width, bars: barcodeBars(symbol.modules).map(([start, length]) => [offset + start, length]) };
}

function PreviewBarcode({ value, caption }: { value: string; caption: string }) {
  const drawing = barcodeDrawing(value);
  // A value with no symbol draws nothing, caption included.
  if (!drawing) return null;
  return (
    <div data-testid="receipt-preview-barcode">
      <svg
        viewBox={`0 0 ${drawing.width} ${BAR_UNITS}`}
        preserveAspectRatio="none"
        width="100%"
        height={32}
        style={{ display: "block" }}
        aria-hidden="true"
      >
        {drawing.bars.map(([x, w]) => (
          <rect key={x} x={x} y={0} width={w} height={BAR_UNITS} fill="currentColor" />
        ))}
      </svg>
      <div style={{ textAlign: "center" }}>{caption}</div>
    </div>
  );
}

function PreviewRow({ row, logoUrl, onLogoError }: { row: ReceiptRow; logoUrl: string | null; onLogoError: () => void }) {
  switch (row.kind) {
    case "blank":
      return <div style={{ height: FONT_PX }} data-row="blank" />;
    case "logo":
      return logoUrl ? (
        <div style={{ textAlign: "center" }} data-row="logo">
          <img
            src={logoUrl}
            alt=""
            style={{ maxWidth: 120, maxHeight: 60, objectFit: "contain", display: "inline-block" }}
            onError={onLogoError}
            data-testid="receipt-preview-logo"
          />
        </div>
      ) : null;
    case "barcode":
      return <PreviewBarcode value={row.value} caption={row.caption} />;
    default: {
      const style = emphasisStyle(row.emphasis);
      return (
        <div data-row="text" style={{ fontSize: FONT_PX * style.scale, fontWeight: style.bold ? 700 : undefined }}>
          {row.text}
        </div>
      );
    }
  }
}

const paperStyle = (columns: number): CSSProperties => ({
  background: "var(--pz-white)",
  borderRadius: "var(--pz-radius-md)",
  boxShadow: "inset 0 0 0 1px var(--pz-border)",
  color: "var(--pz-text)",
  fontFamily: "var(--pz-font-mono)",
  fontSize: FONT_PX,
  lineHeight: 1.35,
  whiteSpace: "pre",
  padding: 12,
  boxSizing: "content-box",
  width: `${columns}ch`,
});

/**
 * The shop's receipt on screen, from the rows a printer would get: always on
 * 80 mm paper with the saved footer, in the document language whatever the
 * screen's. A logo that fails to load is dropped and the rows laid out again.
 */
export function ReceiptPreview(props: {
  company: CompanyIdentity | null;
  establishment: EstablishmentLegal | null;
  documentSettings: DocumentSettings | null;
  receiptFooter: string | null;
  showOperator: boolean;
  showLogo: boolean;
}) {
  const { t } = useTranslation();
  const viewer = useViewer();
  const { company, establishment, documentSettings } = props;
  const session = currentReceiptSession();
  const locale = receiptContextFor(establishment, documentSettings, session).locale;
  const [translator, setTranslator] = useState<{ locale: string; translate: Translator } | null>(null);
  useEffect(() => {
    let live = true;
    documentTranslator(locale).then(
      (translate) => live && setTranslator({ locale, translate }),
      // Without its tables the layout uses its own words.
      () => live && setTranslator({ locale, translate: () => "" }),
    );
    return () => {
      live = false;
    };
  }, [locale]);

  const logoAddress = props.showLogo && establishment?.logo_url ? establishment.logo_url : null;
  const [failedLogo, setFailedLogo] = useState<string | null>(null);
  const logoUrl = logoAddress !== null && logoAddress !== failedLogo ? logoAddress : null;

  if (!translator || translator.locale !== locale) return <div className="pz-receipt-preview" data-testid="receipt-preview-loading" />;

  const rows = shopSampleReceiptRows(
    company,
    establishment,
    documentSettings,
    props.receiptFooter,
    props.showOperator,
    viewer?.firstName ?? null,
    logoUrl !== null,
    PAPER_80MM,
    translator.translate,
    session,
  );
  if (rows === null) {
    return (
      <p className="pz-hint pz-receipt-preview" data-testid="receipt-preview-empty">
        {t("legal.preview_empty")}
      </p>
    );
  }
  return (
    <div className="pz-receipt-preview" data-testid="receipt-preview" data-columns={PAPER_80MM.columns}>
      <div style={paperStyle(PAPER_80MM.columns)} data-testid="receipt-preview-paper">
        {rows.map((row, i) => (
          <PreviewRow key={i} row={row} logoUrl={logoUrl} onLogoError={() => setFailedLogo(logoUrl)} />
        ))}
      </div>
    </div>
  );
}
