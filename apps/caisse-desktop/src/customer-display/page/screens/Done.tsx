import { useEffect, useRef, useState } from "react";
import { isValidEmail, type DoneScreen, type ReceiptMode } from "@pelzo/caisse-core";
import { QRCode } from "../../../components/QRCode";
import { useDisplay } from "../context";
import { emailPhysicalKey } from "../keyboards/rules";
import { EmailKeyboard, Key } from "../keyboards/Keys";
import { amount } from "../money";
import { CheckMark, Frame, Ring, u, WaitingView } from "./common";

// What the customer did on this done screen; it lives as long as its doneId.
interface DoneLocal {
  choseEmail: boolean;
  answered: boolean;
  address: string | null;
  consent: boolean;
  editing: boolean;
  backedOut: boolean;
  qrClosed: boolean;
}

const FRESH: DoneLocal = { choseEmail: false, answered: false, address: null, consent: false, editing: false, backedOut: false, qrClosed: false };

export type DoneContent =
  | { view: "qr" }
  | { view: "waiting"; title: "preparing_receipt" | "one_moment" | "sending" }
  | { view: "form" }
  | { view: "sent" }
  | { view: "checking" }
  | { view: "choice" }
  | { view: "thanks" };

// First rule that applies, from the till's offer and what the customer did.
export function doneContent(screen: DoneScreen, local: DoneLocal): DoneContent {
  const r = screen.receipt;
  if (r.qrUrl) return local.qrClosed ? { view: "thanks" } : { view: "qr" };
  if (r.mode === "qr") return { view: "waiting", title: "preparing_receipt" };
  if (r.mode === "email") {
    if (!r.email) {
      if (local.answered) return { view: "checking" };
      if (local.backedOut || !r.offered.includes("email")) return { view: "waiting", title: "one_moment" };
      return { view: "form" };
    }
    if (r.email.state === "sent") return { view: "sent" };
    if (local.editing && r.email.state !== "sending") return { view: "form" };
    if (r.email.state === "sending") return { view: "waiting", title: "sending" };
    return { view: "checking" };
  }
  if (r.mode === null && r.offered.length > 0) {
    if (local.answered) return local.choseEmail ? { view: "checking" } : { view: "waiting", title: "one_moment" };
    if (local.choseEmail) return { view: "form" };
    return { view: "choice" };
  }
  return { view: "thanks" };
}

export function DoneView({ screen }: { screen: DoneScreen }) {
  const { post, t } = useDisplay();
  const [local, setLocal] = useState<DoneLocal>(FRESH);
  const patch = (p: Partial<DoneLocal>) => setLocal((l) => ({ ...l, ...p }));
  const content = doneContent(screen, local);
  const stage = content.view === "thanks" ? "thanks" : "ticket";
  const heading = stage === "thanks" ? null : t("heading_ticket");
  const showLanguage = content.view !== "waiting";
  const address = local.address ?? screen.receipt.email?.address ?? "";
  let body;
  switch (content.view) {
    case "qr":
      body = <ReceiptQr url={screen.receipt.qrUrl!} onDone={() => patch({ qrClosed: true })} />;
      break;
    case "waiting":
      body = <WaitingView title={t(content.title)} />;
      break;
    case "sent":
      body = (
        <div className="pz-cd-sent" data-testid="receipt-sent">
          <CheckMark size={120} />
          <div className="pz-cd-title">{t("receipt_sent")}</div>
          {screen.receipt.email!.address !== "" && <div className="pz-cd-note">{screen.receipt.email!.address}</div>}
        </div>
      );
      break;
    case "checking":
      body = (
        <div className="pz-cd-waiting" data-testid="receipt-checking">
          <Ring />
          <div className="pz-cd-waiting-title">{t("checking")}</div>
          {address !== "" && <div className="pz-cd-note">{address}</div>}
          <button type="button" className="pz-cd-link" data-testid="receipt-edit" onClick={() => patch({ editing: true, answered: false, choseEmail: true, backedOut: false })}>
            {t("edit")}
          </button>
        </div>
      );
      break;
    case "form":
      body = (
        <EmailForm
          doneId={screen.doneId}
          initial={address}
          consent={local.consent}
          consentOffered={screen.receipt.consentOffered}
          onChange={(text, consent) => patch({ address: text, consent })}
          onCancel={() => patch({ choseEmail: false, editing: false, backedOut: true })}
          onSubmit={(email, consent) => {
            post({ v: 1, type: "receipt-email", doneId: screen.doneId, email, marketingOptIn: consent && screen.receipt.consentOffered });
            patch({ address: email, consent, answered: true, editing: false, choseEmail: true });
          }}
        />
      );
      break;
    case "choice":
      body = (
        <ReceiptChoice
          screen={screen}
          onEmail={() => patch({ choseEmail: true, backedOut: false })}
          onChoose={(mode) => {
            post({ v: 1, type: "receipt-choice", doneId: screen.doneId, mode });
            patch({ answered: true });
          }}
        />
      );
      break;
    case "thanks":
      body = <Thanks screen={screen} />;
      break;
  }
  return (
    <Frame heading={heading} showLanguage={showLanguage} stage={stage}>
      <div className="pz-cd-done" data-testid="screen-done" data-view={content.view}>
        {body}
      </div>
    </Frame>
  );
}

const CHOICES: { mode: ReceiptMode; title: "receipt_print_title" | "receipt_email_title" | "receipt_qr_title" | "receipt_none_title"; hint: "receipt_print_hint" | "receipt_email_hint" | "receipt_qr_hint" | "receipt_none_hint" }[] = [
  { mode: "print", title: "receipt_print_title", hint: "receipt_print_hint" },
  { mode: "email", title: "receipt_email_title", hint: "receipt_email_hint" },
  { mode: "qr", title: "receipt_qr_title", hint: "receipt_qr_hint" },
  { mode: "none", title: "receipt_none_title", hint: "receipt_none_hint" },
];

function ReceiptChoice({ screen, onEmail, onChoose }: { screen: DoneScreen; onEmail(): void; onChoose(mode: Exclude<ReceiptMode, "email">): void }) {
  const { t } = useDisplay();
  return (
    <div className="pz-cd-choice" data-testid="receipt-choice">
      <div className="pz-cd-question" style={{ fontSize: u(68) }}>
        {t("receipt_question")}
      </div>
      {screen.changeCents > 0 && (
        <div className="pz-cd-row pz-cd-row--strong" data-testid="done-change">
          <span>{t("change")}</span>
          <span>{amount(screen.changeCents)}</span>
        </div>
      )}
      <div className="pz-cd-choice-grid">
        {CHOICES.filter((c) => screen.receipt.offered.includes(c.mode)).map((c) => (
          <button
            key={c.mode}
            type="button"
            className="pz-cd-choice-button"
            data-testid={`receipt-${c.mode}`}
            onClick={() => (c.mode === "email" ? onEmail() : onChoose(c.mode as Exclude<ReceiptMode, "email">))}
          >
            <span className="pz-cd-choice-title">{t(c.title)}</span>
            <span className="pz-cd-choice-hint">{t(c.hint)}</span>
          </button>
        ))}
      </div>
    </div>
  );
}

interface EmailFormProps {
  doneId: string;
  initial: string;
  consent: boolean;
  consentOffered: boolean;
  onChange(text: string, consent: boolean): void;
  onCancel(): void;
  onSubmit(email: string, consent: boolean): void;
}

function EmailForm({ doneId, initial, consent: initialConsent, consentOffered, onChange, onCancel, onSubmit }: EmailFormProps) {
  const { post, t } = useDisplay();
  const [text, setText] = useState(initial);
  const [consent, setConsent] = useState(initialConsent);
  const [invalid, setInvalid] = useState(false);
  const state = useRef({ text, consent });
  state.current = { text, consent };
  const active = () => post({ v: 1, type: "receipt-active", doneId });
  useEffect(active, []);

  const change = (nextText: string, nextConsent: boolean) => {
    setInvalid(false);
    if (nextText === state.current.text && nextConsent === state.current.consent) return;
    setText(nextText);
    setConsent(nextConsent);
    state.current = { text: nextText, consent: nextConsent };
    onChange(nextText, nextConsent);
    active();
  };
  const submit = () => {
    const trimmed = state.current.text.trim();
    if (!isValidEmail(trimmed)) return setInvalid(true);
    onSubmit(trimmed, state.current.consent);
  };
  const submitRef = useRef(submit);
  submitRef.current = submit;
  const cancelRef = useRef(onCancel);
  cancelRef.current = onCancel;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Enter") {
        e.preventDefault();
        submitRef.current();
      } else if (e.key === "Escape") {
        e.preventDefault();
        cancelRef.current();
      } else {
        const next = emailPhysicalKey(state.current.text, e);
        if (next !== null) {
          e.preventDefault();
          change(next, state.current.consent);
        }
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div className="pz-cd-email-form" data-testid="receipt-email-form">
      <div className="pz-cd-title">{t("email_form_title")}</div>
      <div className="pz-cd-note">{t("email_form_hint")}</div>
      <div className="pz-cd-input" data-testid="receipt-email-value">
        {text}
        <span className="pz-cd-caret" aria-hidden="true" />
      </div>
      <div className={"pz-cd-error-line" + (invalid ? " pz-cd-error" : "")} data-testid="receipt-email-error" role={invalid ? "alert" : undefined}>
        {invalid ? t("email_invalid") : "\u00a0"}
      </div>
      {consentOffered && (
        <label className="pz-cd-consent">
          <input type="checkbox" data-testid="receipt-email-consent" checked={consent} onChange={(e) => change(state.current.text, e.target.checked)} />
          {t("email_consent")}
        </label>
      )}
      <EmailKeyboard edit={(f) => change(f(state.current.text), state.current.consent)} eraseTestId="receipt-email-erase">
        <Key label={t("cancel")} width={3} testId="receipt-email-cancel" variant="muted" onPress={onCancel} />
        <Key label={t("validate")} width={8} testId="receipt-email-submit" variant="primary" onPress={submit} />
      </EmailKeyboard>
    </div>
  );
}

function ReceiptQr({ url, onDone }: { url: string; onDone(): void }) {
  const { t, unit } = useDisplay();
  return (
    <div className="pz-cd-receipt-qr" data-testid="receipt-qr">
      <div className="pz-cd-title" style={{ fontSize: u(72) }}>
        {t("receipt_scan_title")}
      </div>
      <QRCode value={url} size={Math.round(480 * unit)} data-testid="receipt-qr-code" />
      <div className="pz-cd-note">{t("receipt_scan_hint")}</div>
      <button type="button" className="pz-cd-primary" data-testid="receipt-qr-done" onClick={onDone}>
        {t("finished")}
      </button>
    </div>
  );
}

function thanksSize(text: string): number {
  const n = [...text].length;
  return n <= 14 ? 120 : n <= 24 ? 96 : 72;
}

function Thanks({ screen }: { screen: DoneScreen }) {
  const { snapshot, t, unit } = useDisplay();
  const { settings } = snapshot.shop;
  const extras = [settings.reviewUrl !== null, screen.creditNote !== null, screen.changeCents > 0].filter(Boolean).length;
  const text = settings.thanksMessage ?? t("thanks");
  return (
    <div className="pz-cd-thanks" data-testid="done-thanks">
      {extras < 2 && <CheckMark size={extras === 1 ? 72 : 120} />}
      <div className="pz-cd-thanks-text" data-testid="thanks-text" style={{ fontSize: u(thanksSize(text)) }}>
        {text}
      </div>
      <div className="pz-cd-note" data-testid="thanks-receipt-number">
        {t("receipt_number", { number: screen.receiptNumber })}
      </div>
      <div className="pz-cd-row pz-cd-row--strong" data-testid="thanks-total" style={{ fontSize: u(56) }}>
        <span>{screen.kind === "return" ? t("returned_amount") : t("total_paid")}</span>
        <span>{amount(screen.totalTtcCents)}</span>
      </div>
      {screen.changeCents > 0 && (
        <div className="pz-cd-row" data-testid="thanks-change">
          <span>{t("change")}</span>
          <span>{amount(screen.changeCents)}</span>
        </div>
      )}
      {(screen.tradeInReturned ?? []).map((label, i) => (
        <div key={i} className="pz-cd-note" data-testid={`trade-in-returned-${i}`}>
          {t("trade_in_returned", { object: label })}
        </div>
      ))}
      {screen.creditNote && (
        <div className="pz-cd-credit-note" data-testid="credit-note">
          <div className="pz-cd-small">{t("credit_note_title")}</div>
          <div className="pz-cd-credit-code">{screen.creditNote.code}</div>
          <div>{t("credit_note_balance", { amount: amount(screen.creditNote.remainingCents) })}</div>
        </div>
      )}
      {settings.reviewUrl && (
        <div className="pz-cd-review" data-testid="review">
          <QRCode value={settings.reviewUrl} size={Math.round(176 * unit)} data-testid="review-qr-code" />
          <div>
            <div className="pz-cd-small">{t("review_scan")}</div>
            {settings.reviewCaption && <div>{settings.reviewCaption}</div>}
          </div>
        </div>
      )}
    </div>
  );
}
