import { useEffect, useRef, useState, type ReactNode } from "react";
import { useDisplay } from "../context";
import { DISPLAY_LANGUAGES, LANGUAGE_FLAGS, LANGUAGE_NAMES, type Translate } from "../i18n";
import { ZOOM_DEFAULT, ZOOM_MAX, ZOOM_MIN, ZOOM_STEP, type ZoomControlState } from "../zoom";

export const u = (n: number) => `calc(var(--pz-u) * ${n})`;

export function Flag({ country, size = 32 }: { country: string; size?: number }) {
  return <img className="pz-cd-flag" src={`/flags/${country}.svg`} alt="" width={size} height={(size * 2) / 3} style={{ width: u(size), height: u((size * 2) / 3) }} />;
}

export function monogram(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => [...w][0]!.toLocaleUpperCase())
    .join("");
}

// The shop's logo, or its monogram when it has none or the image fails.
export function ShopMark({ size }: { size: number }) {
  const { snapshot, t } = useDisplay();
  const { logoUrl, name } = snapshot.shop;
  const [failed, setFailed] = useState<string | null>(null);
  const box = { width: u(size), height: u(size) };
  if (logoUrl && failed !== logoUrl) {
    return <img className="pz-cd-logo" data-testid="shop-logo" src={logoUrl} alt={t("logo_alt")} style={box} onError={() => setFailed(logoUrl)} />;
  }
  return (
    <div className="pz-cd-monogram" data-testid="shop-monogram" style={{ ...box, fontSize: u(size * 0.42) }}>
      {monogram(name)}
    </div>
  );
}

export function LanguagePicker() {
  const { language, setLanguage, t } = useDisplay();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && setOpen(false);
    const onDown = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onDown);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onDown);
    };
  }, [open]);
  return (
    <div className="pz-cd-lang" ref={box}>
      <button
        type="button"
        className="pz-cd-lang-button"
        data-testid="language-picker"
        aria-label={t("language_button")}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Flag country={LANGUAGE_FLAGS[language]} />
        <span>{LANGUAGE_NAMES[language]}</span>
      </button>
      {open && (
        <ul className="pz-cd-lang-list" role="menu" aria-label={t("language_menu")} data-testid="language-list">
          {DISPLAY_LANGUAGES.map((code) => (
            <li key={code}>
              <button
                type="button"
                role="menuitem"
                data-testid={`language-${code}`}
                aria-current={code === language}
                onClick={() => {
                  setLanguage(code);
                  setOpen(false);
                }}
              >
                <Flag country={LANGUAGE_FLAGS[code]} />
                <span lang={code}>{LANGUAGE_NAMES[code]}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function ZoomControl() {
  const { zoom, t } = useDisplay();
  return zoom ? <ZoomButtons zoom={zoom} t={t} /> : null;
}

export function ZoomButtons({ zoom, t }: { zoom: ZoomControlState; t: Translate }) {
  return (
    <div className="pz-cd-zoom" data-testid="zoom-control">
      <button type="button" data-testid="zoom-out" aria-label={t("zoom_out")} disabled={zoom.value <= ZOOM_MIN} onClick={() => zoom.set(zoom.value - ZOOM_STEP)}>
        −
      </button>
      <button type="button" data-testid="zoom-reset" aria-label={t("zoom_reset")} disabled={zoom.value === ZOOM_DEFAULT} onClick={() => zoom.set(ZOOM_DEFAULT)}>
        {t("zoom_value", { percent: zoom.value })}
      </button>
      <button type="button" data-testid="zoom-in" aria-label={t("zoom_in")} disabled={zoom.value >= ZOOM_MAX} onClick={() => zoom.set(zoom.value + ZOOM_STEP)}>
        +
      </button>
    </div>
  );
}

export interface FrameProps {
  heading: string | null;
  showLanguage: boolean;
  stage?: string;
  children: ReactNode;
}

// Header with the shop's mark, name and heading, the language picker and zoom.
export function Frame({ heading, showLanguage, stage, children }: FrameProps) {
  const { snapshot } = useDisplay();
  return (
    <div className="pz-cd-frame" data-testid="display-frame" data-stage={stage}>
      <header className="pz-cd-header">
        <ShopMark size={56} />
        <div className="pz-cd-header-text">
          <div className="pz-cd-shop-name" data-testid="shop-name">
            {snapshot.shop.name}
          </div>
          {heading !== null && (
            <div className="pz-cd-heading" data-testid="frame-heading">
              {heading}
            </div>
          )}
        </div>
        <div className="pz-cd-header-tools">
          {showLanguage && snapshot.shop.settings.offerLanguageMenu && <LanguagePicker />}
          <ZoomControl />
        </div>
      </header>
      <main className="pz-cd-body">{children}</main>
    </div>
  );
}

export function Ring() {
  return <div className="pz-cd-ring pz-spin" aria-hidden="true" />;
}

export function CheckMark({ size }: { size: number }) {
  return (
    <svg className="pz-cd-check" viewBox="0 0 52 52" style={{ width: u(size), height: u(size) }} aria-hidden="true">
      <circle cx="26" cy="26" r="24" className="pz-ring" />
      <path d="M15 27 l8 8 l15 -17" className="pz-chk" />
    </svg>
  );
}

export interface WaitingProps {
  title?: string;
  recap?: string[];
  onEdit?: () => void;
  testId?: string;
}

export function WaitingView({ title, recap, onEdit, testId = "waiting-view" }: WaitingProps) {
  const { t } = useDisplay();
  return (
    <div className="pz-cd-waiting" data-testid={testId}>
      <Ring />
      <div className="pz-cd-waiting-title" data-testid="waiting-title">
        {title ?? t("one_moment")}
      </div>
      {recap && recap.length > 0 && (
        <div className="pz-cd-recap" data-testid="waiting-recap">
          {recap.map((line, i) => (i === 0 ? <strong key={i}>{line}</strong> : <div key={i}>{line}</div>))}
        </div>
      )}
      {onEdit && (
        <button type="button" className="pz-cd-link" data-testid="waiting-edit" onClick={onEdit}>
          {t("edit")}
        </button>
      )}
    </div>
  );
}
