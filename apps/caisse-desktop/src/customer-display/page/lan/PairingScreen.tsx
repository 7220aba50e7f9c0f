import { useEffect, useReducer, useRef, useState } from "react";
import { useTranslate, type DisplayLanguage } from "../i18n";
import { ZoomButtons } from "../screens/common";
import type { ZoomControlState } from "../zoom";
import { codeEntryReducer, PAIRING_CODE_LENGTH, requestPairing } from "./pairing";

export interface PairingScreenProps {
  language: DisplayLanguage;
  zoom: ZoomControlState;
  onKey(key: string): void;
}

const KEYPAD_ROWS = [
  ["1", "2", "3"],
  ["4", "5", "6"],
  ["7", "8", "9"],
];

// Only the on-screen keypad types: a tablet's physical keyboard, if any, is not read.
export function PairingScreen({ language, zoom, onKey }: PairingScreenProps) {
  const t = useTranslate(language);
  const [entry, dispatch] = useReducer(codeEntryReducer, { digits: "", error: null });
  const [checking, setChecking] = useState(false);
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const canConfirm = !checking && entry.digits.length === PAIRING_CODE_LENGTH;
  const confirm = () => {
    if (!canConfirm) return;
    setChecking(true);
    void requestPairing(entry.digits).then((answer) => {
      if (!shown.current) return;
      setChecking(false);
      if (answer.kind === "key") onKey(answer.key);
      else dispatch({ kind: "failed", error: answer.kind });
    });
  };

  const statusText = checking ? t("pair_checking") : entry.error === "invalid" ? t("pair_invalid") : entry.error === "unreachable" ? t("pair_unreachable") : "";
  return (
    <div className="pz-cd-pairing" data-testid="lan-pairing">
      <div className="pz-cd-corner">
        <ZoomButtons zoom={zoom} t={t} />
      </div>
      <h1 className="pz-cd-pairing-title">{t("pair_title")}</h1>
      <p className="pz-cd-pairing-hint">{t("pair_hint")}</p>
      <div className="pz-cd-pairing-boxes" data-testid="lan-pairing-code" data-code={entry.digits}>
        {Array.from({ length: PAIRING_CODE_LENGTH }, (_, i) => (
          <span key={i} className="pz-cd-pairing-box" data-next={i === entry.digits.length ? "true" : undefined}>
            {entry.digits[i] ?? ""}
          </span>
        ))}
      </div>
      <p className="pz-cd-pairing-status" data-testid="lan-pairing-status" data-error={entry.error ?? undefined} role="status">
        {statusText}
      </p>
      <div className="pz-cd-keypad">
        {KEYPAD_ROWS.flat().map((d) => (
          <button key={d} type="button" data-testid={`lan-pairing-key-${d}`} onClick={() => dispatch({ kind: "digit", digit: d })}>
            {d}
          </button>
        ))}
        <button type="button" data-testid="lan-pairing-erase" onClick={() => dispatch({ kind: "erase" })}>
          {"⌫ " + t("pair_erase")}
        </button>
        <button type="button" data-testid="lan-pairing-key-0" onClick={() => dispatch({ kind: "digit", digit: "0" })}>
          0
        </button>
        <button
          type="button"
          className="pz-cd-keypad-confirm"
          data-testid="lan-pairing-confirm"
          aria-disabled={!canConfirm}
          style={{ opacity: canConfirm ? 1 : 0.4 }}
          onClick={confirm}
        >
          {t("pair_confirm")}
        </button>
      </div>
    </div>
  );
}
