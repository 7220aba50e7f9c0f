import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import type { CustomerDisplaySettings, DisplaySnapshot, DoneScreen, ReceiptMode } from "@pelzo/caisse-core";
import themeCss from "../../../theme/theme.css?inline";
import pageCss from "../../../customer-display/page/page.css?inline";
import { DisplayContext, type DisplayContextValue } from "../../../customer-display/page/context";
import { displayLanguageOf, useTranslate } from "../../../customer-display/page/i18n";
import { applyMoney } from "../../../customer-display/page/money";
import { DoneView } from "../../../customer-display/page/screens/Done";
import { IdleScreen } from "../../../customer-display/page/screens/Idle";
import { designUnit } from "../../../customer-display/page/zoom";
import { getActiveCurrency, getLegalCountryCode, getMoneyLocale } from "../../../money";

export type PreviewTab = "idle" | "thanks" | "ticket";
export const PREVIEW_TABS: readonly PreviewTab[] = ["idle", "thanks", "ticket"];

const DESIGN = { width: 1920, height: 1080 };

function sampleSale(offered: ReceiptMode[]): DoneScreen {
  return {
    type: "done",
    doneId: `preview-${offered.join("-")}`,
    kind: "sale",
    receiptNumber: "RCT-12",
    totalTtcCents: 52012,
    changeCents: 810,
    creditNote: null,
    receipt: { offered, mode: null, qrUrl: null, email: null, consentOffered: false },
  };
}

function money(): DisplaySnapshot["money"] {
  try {
    return { currency: getActiveCurrency(), locale: getMoneyLocale(), legalCountryCode: getLegalCountryCode() };
  } catch {
    return { currency: "EUR", locale: "fr-FR", legalCountryCode: "FR" };
  }
}

// The display's own screens drawn at their design size in a frame of their
// own (the display's page styles would otherwise reach the till's page),
// scaled down to the column's width.
export function DisplayPreview(props: {
  tab: PreviewTab;
  onTab: (tab: PreviewTab) => void;
  settings: CustomerDisplaySettings;
  shop: { name: string; logoUrl: string | null };
  locale: string | null;
}) {
  const { t } = useTranslation();
  const language = displayLanguageOf(props.locale?.slice(0, 2).toLowerCase());
  const translate = useTranslate(language);
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const [body, setBody] = useState<HTMLElement | null>(null);
  const frame = useRef<HTMLIFrameElement>(null);
  useEffect(() => {
    const doc = frame.current?.contentDocument;
    if (!doc) return;
    const style = doc.createElement("style");
    style.textContent = `${themeCss}\n${pageCss}`;
    doc.head.appendChild(style);
    doc.documentElement.lang = language;
    doc.documentElement.style.setProperty("--pz-u", `${designUnit(DESIGN.width, DESIGN.height, 100)}px`);
    setBody(doc.body);
  }, [language]);

  const offered: ReceiptMode[] = ["print"];
  if (props.settings.offerReceiptEmail) offered.push("email");
  if (props.settings.offerReceiptQr) offered.push("qr");
  offered.push("none");
  const snapshot = useMemo<DisplaySnapshot>(
    () => ({
      shop: { name: props.shop.name, logoUrl: props.shop.logoUrl, settings: props.settings },
      money: money(),
      screen: props.tab === "idle" ? { type: "idle" } : sampleSale(props.tab === "ticket" ? offered : []),
    }),
    // offered follows the settings.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [props.shop.name, props.shop.logoUrl, JSON.stringify(props.settings), props.tab],
  );
  applyMoney(snapshot.money);
  const context: DisplayContextValue = {
    post: () => undefined,
    language,
    setLanguage: () => undefined,
    t: translate,
    unit: designUnit(DESIGN.width, DESIGN.height, 100),
    zoom: null,
    snapshot,
    highlight: null,
  };
  const scale = width > 0 ? width / DESIGN.width : 0;
  const screen = snapshot.screen;

  return (
    <div className="pz-display-preview" data-testid="display-custom-preview">
      <div className="pz-segmented" role="tablist" data-testid="display-custom-preview-tabs">
        {PREVIEW_TABS.map((tab) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={props.tab === tab}
            aria-checked={props.tab === tab}
            onClick={() => props.onTab(tab)}
            data-testid={`display-custom-preview-tab-${tab}`}
          >
            {t(`displayCustom.tab_${tab}`)}
          </button>
        ))}
      </div>
      <div ref={box} className="pz-display-preview-box" style={{ height: Math.round(DESIGN.height * scale) }}>
        <iframe
          ref={frame}
          title={t("displayCustom.preview")}
          tabIndex={-1}
          aria-hidden
          className="pz-display-preview-frame"
          data-testid="display-custom-preview-frame"
          data-tab={props.tab}
          style={{ width: DESIGN.width, height: DESIGN.height, transform: `scale(${scale})` }}
        />
        {body &&
          createPortal(
            <DisplayContext.Provider value={context}>
              {screen.type === "done" ? <DoneView key={screen.doneId} screen={screen} /> : <IdleScreen />}
            </DisplayContext.Provider>,
            body,
          )}
      </div>
      <p className="pz-hint">{t("displayCustom.preview_note")}</p>
    </div>
  );
}
