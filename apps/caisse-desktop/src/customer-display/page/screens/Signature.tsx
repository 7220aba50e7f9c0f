import { useEffect, useRef, useState } from "react";
import { encodeSignature, hasInk, type SignatureDrawing, type SignatureScreen } from "@pelzo/caisse-core";
import { useDisplay } from "../context";
import { displayLanguageOf, useTranslate, type DisplayKey } from "../i18n";
import { clearDrawing, EMPTY_DRAWING } from "../signature/capture";
import { SignaturePad } from "../signature/SignaturePad";
import { canTypeName, loadSignatureFont, normaliseTypedName } from "../signature/typed";
import { Frame, ShopMark, u, WaitingView, ZoomControl } from "./common";

export const SIGNATURE_ACTIVE_EVERY_MS = 5000;

// "en" or "en-GB": the document's language, French for any other.
function documentLanguage(locale: string) {
  return displayLanguageOf(locale.split(/[-_]/)[0]!.toLowerCase());
}

type FontState = "unsupported" | "loading" | "ready" | "failed";
type Problem = "need_ink" | "need_consent" | null;

export function SignatureView({ screen }: { screen: SignatureScreen }) {
  const { post, snapshot } = useDisplay();
  // The document's own language, whatever the display shows elsewhere.
  const language = documentLanguage(screen.locale);
  const t = useTranslate(language);
  const name = normaliseTypedName(screen.guardianName ?? screen.signerName);
  const [chosen, setChosen] = useState<"drawn" | "typed">("drawn");
  const [font, setFont] = useState<FontState>(() => (canTypeName(name) ? "loading" : "unsupported"));
  const [drawing, setDrawing] = useState<SignatureDrawing>(EMPTY_DRAWING);
  const [consent, setConsent] = useState(false);
  const [problem, setProblem] = useState<Problem>(null);
  const [asking, setAsking] = useState(false);
  const [submitted, setSubmitted] = useState(false);
  const lastActive = useRef<number | null>(null);
  const problemRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!canTypeName(name)) return setFont("unsupported");
    let live = true;
    setFont("loading");
    loadSignatureFont(name).then((ok) => live && setFont(ok ? "ready" : "failed"));
    return () => {
      live = false;
    };
  }, [name]);

  useEffect(() => {
    if (problem) problemRef.current?.scrollIntoView?.({ block: "nearest" });
  }, [problem]);

  const typedUsable = font === "loading" || font === "ready";
  const method = chosen === "typed" && typedUsable ? "typed" : "drawn";
  const ink = hasInk(drawing);
  const ready = method === "typed" ? font === "ready" : ink;

  if (screen.waiting || submitted) {
    return (
      <Frame heading={screen.title} showLanguage={false}>
        <WaitingView title={t("sign_waiting")} recap={[name]} testId="signature-waiting" />
      </Frame>
    );
  }

  const onStrokeStart = () => {
    setProblem(null);
    setAsking(false);
    const now = Date.now();
    if (lastActive.current === null || now - lastActive.current >= SIGNATURE_ACTIVE_EVERY_MS) {
      lastActive.current = now;
      post({ v: 1, type: "signature-active", requestId: screen.requestId });
    }
  };
  const changeDrawing = (d: SignatureDrawing) => {
    setDrawing(d);
    setProblem(null);
    setAsking(false);
  };
  const submit = () => {
    if (method === "typed" && font !== "ready") return;
    if (method === "drawn" && !ink) return setProblem("need_ink");
    if (!consent) return setProblem("need_consent");
    if (method === "typed") post({ v: 1, type: "signature-submit", requestId: screen.requestId, method: "typed" });
    else post({ v: 1, type: "signature-submit", requestId: screen.requestId, method: "drawn", signature: encodeSignature(drawing) });
    setSubmitted(true);
  };

  const guardian = screen.guardianName;
  const signerLine = guardian ? t("sign_signer_guardian", { guardian, name: screen.signerName }) : t("sign_signer", { name: screen.signerName });
  const padLabel = guardian ? t("sign_pad_label_guardian", { guardian, name: screen.signerName }) : t("sign_pad_label", { name: screen.signerName });
  const tooShort = method === "drawn" && drawing.strokes.length > 0 && !ink;
  const reason = font === "unsupported" ? t("sign_typed_unsupported") : font === "failed" ? t("sign_typed_failed") : null;

  return (
    <div className="pz-cd-signature" data-testid="screen-signature" lang={language}>
      <header className="pz-cd-header">
        <ShopMark size={56} />
        <div className="pz-cd-header-text">
          <div className="pz-cd-shop-name">{snapshot.shop.name}</div>
        </div>
        <div className="pz-cd-header-tools">
          <ZoomControl />
        </div>
      </header>
      <div className="pz-cd-sign-act">
        <div className="pz-cd-title" data-testid="signature-act-title">
          {t(`sign_title_${screen.kind}` as DisplayKey)}
        </div>
        <div className="pz-cd-note" data-testid="signature-act-effect">
          {t(`sign_effect_${screen.kind}` as DisplayKey)}
        </div>
      </div>
      <DocumentBox title={screen.title} summary={screen.summary} moreText={t("sign_scroll_more")} label={t("sign_document")} />
      <div className="pz-cd-sign-method" role="radiogroup" aria-label={t("sign_method")}>
        <span className="pz-cd-small">{t("sign_method")}</span>
        <button type="button" role="radio" aria-checked={method === "drawn"} data-testid="signature-method-drawn" onClick={() => setChosen("drawn")}>
          {t("sign_method_drawn")}
        </button>
        <button
          type="button"
          role="radio"
          aria-checked={method === "typed"}
          aria-disabled={!typedUsable}
          data-testid="signature-method-typed"
          onClick={() => typedUsable && setChosen("typed")}
        >
          {t("sign_method_typed")}
        </button>
        {reason && (
          <span className="pz-cd-warning" data-testid="signature-typed-reason">
            {reason}
          </span>
        )}
      </div>
      <SignaturePad
        mode={method}
        drawing={drawing}
        typedName={name}
        typedReady={font === "ready"}
        disabled={submitted}
        label={padLabel}
        emptyHint={t("sign_here")}
        onStrokeStart={onStrokeStart}
        onChange={changeDrawing}
      />
      <div className="pz-cd-sign-under">
        <span className={tooShort ? "pz-cd-warning" : "pz-cd-small"} data-testid="signature-signer">
          {tooShort ? t("sign_too_short") : signerLine}
        </span>
        {method === "drawn" && (
          <button type="button" className="pz-cd-link" data-testid="signature-clear" disabled={drawing.strokes.length === 0} onClick={() => changeDrawing(clearDrawing(drawing))}>
            {t("sign_clear")}
          </button>
        )}
      </div>
      <label className="pz-cd-consent">
        <input
          type="checkbox"
          data-testid="signature-consent"
          checked={consent}
          onChange={(e) => {
            setConsent(e.target.checked);
            setProblem(null);
            setAsking(false);
          }}
        />
        {screen.consentText}
      </label>
      <div ref={problemRef} className="pz-cd-error" data-testid="signature-problem" role={problem ? "alert" : undefined}>
        {problem === "need_ink" ? t("sign_need_ink") : problem === "need_consent" ? t("sign_need_consent") : null}
      </div>
      {asking ? (
        <div className="pz-cd-actions" data-testid="signature-cancel-question">
          <span className="pz-cd-title-small">{t("sign_cancel_question")}</span>
          <button type="button" className="pz-cd-secondary" data-testid="signature-cancel-no" onClick={() => setAsking(false)}>
            {t("sign_cancel_no")}
          </button>
          <button type="button" className="pz-cd-danger" data-testid="signature-cancel-yes" onClick={() => post({ v: 1, type: "signature-cancel", requestId: screen.requestId })}>
            {t("sign_cancel_yes")}
          </button>
        </div>
      ) : (
        <div className="pz-cd-actions">
          <button type="button" className="pz-cd-secondary" data-testid="signature-cancel" onClick={() => setAsking(true)}>
            {t("cancel")}
          </button>
          <button
            type="button"
            className={"pz-cd-primary" + (consent && ready ? "" : " pz-cd-primary--soft")}
            data-testid="signature-submit"
            onClick={submit}
          >
            {t("sign_submit")}
          </button>
        </div>
      )}
    </div>
  );
}

function DocumentBox({ title, summary, moreText, label }: { title: string; summary: string[]; moreText: string; label: string }) {
  const box = useRef<HTMLDivElement>(null);
  const [more, setMore] = useState(false);
  const check = () => {
    const el = box.current;
    if (el) setMore(el.scrollHeight - el.scrollTop - el.clientHeight > 2);
  };
  useEffect(check, [summary]);
  return (
    <section className="pz-cd-document" aria-label={label}>
      <div className="pz-cd-small" data-testid="signature-document-title">
        {title}
      </div>
      <div className="pz-cd-document-box" ref={box} onScroll={check} style={{ maxHeight: u(220) }} data-testid="signature-document">
        {summary.map((line, i) => (i === 0 ? <strong key={i}>{line}</strong> : <p key={i}>{line}</p>))}
      </div>
      {more && (
        <div className="pz-cd-document-more" data-testid="signature-scroll-more">
          {moreText}
        </div>
      )}
    </section>
  );
}
