import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { isValidEmail, type ReceiptEmailState, type ReceiptMode } from "@pelzo/caisse-core";
import { ApiError, apiJson } from "../../api/client";
import { Button, TextField } from "../../components/fields";
import { withDisplay } from "../../customer-display/access";
import { receiptOffers, type ReceiptOfferEntry } from "../../customer-display/receiptOffers";

// Stand-in for the receipt delivery panel of a finished sale or return: the
// cashier or the customer (from the display) picks how the receipt goes out.

type Consent = "recorded" | "refused" | "failed";

export function ReceiptDeliveryPanel(props: { doneId: string; receiptNumber: string; customer: { id: string; email: string | null } | null }) {
  const { t } = useTranslation();
  const { doneId, receiptNumber } = props;
  const customerId = props.customer?.id ?? null;
  const [mode, setMode] = useState<ReceiptMode | null>(null);
  const [qrUrl, setQrUrl] = useState<string | null>(null);
  const [printed, setPrinted] = useState(false);
  // The customer on file gets the receipt at their address unless told otherwise.
  const [address, setAddress] = useState(props.customer?.email ?? "");
  const [emailState, setEmailState] = useState<ReceiptEmailState | null>(null);
  const [proposed, setProposed] = useState<{ address: string; marketingOptIn: boolean } | null>(null);
  const [consent, setConsent] = useState<Consent | null>(null);
  const consentAsked = useRef(false);

  const choose = (next: ReceiptMode) => {
    setMode(next);
    if (next === "print") setPrinted(true);
    if (next === "qr") setQrUrl(`https://recus.pelzo.test/r/${encodeURIComponent(receiptNumber)}`);
  };

  // The display's answers, read against the panel's latest state.
  const latest = useRef({ mode, emailState });
  latest.current = { mode, emailState };
  useEffect(
    () =>
      withDisplay(
        (c) =>
          c.onInbound((m) => {
            if (m.doneId !== doneId) return;
            if (m.type === "receipt-choice") {
              const wanted = m.mode;
              if (latest.current.mode === null && (wanted === "none" || wanted === "print" || wanted === "qr")) choose(wanted);
            } else if (m.type === "receipt-email" && typeof m.email === "string") {
              const email = m.email.trim();
              if (!isValidEmail(email) || latest.current.emailState === "sent") return;
              setMode("email");
              setAddress(email);
              setProposed({ address: email, marketingOptIn: m.marketingOptIn === true });
            }
          }),
        () => {},
      ),
    [doneId],
  );

  const emailEntry: ReceiptOfferEntry["email"] =
    mode === "email" || emailState !== null
      ? { address: proposed !== null && proposed.address === address.trim() ? proposed.address : "", state: emailState ?? "awaiting-cashier" }
      : null;
  const entryText = JSON.stringify({ mode, qrUrl, email: emailEntry });
  useEffect(() => {
    receiptOffers.publish(doneId, JSON.parse(entryText) as ReceiptOfferEntry);
  }, [doneId, entryText]);
  useEffect(() => () => receiptOffers.remove(doneId), [doneId]);

  const send = async () => {
    const to = address.trim();
    if (!isValidEmail(to) || emailState === "sending" || emailState === "sent") return;
    setEmailState("sending");
    try {
      await apiJson("/receipts/email", { method: "POST", json: { receipt_number: receiptNumber, email: to } });
    } catch {
      setEmailState("failed");
      return;
    }
    setEmailState("sent");
    // The customer ticked consent on the display for this very address: record it once.
    if (proposed?.marketingOptIn && proposed.address.toLowerCase() === to.toLowerCase() && !consentAsked.current) {
      consentAsked.current = true;
      try {
        await apiJson("/customers/marketing-consent", {
          method: "POST",
          json: { email: to, customer_id: customerId, source: "customer_display" },
        });
        setConsent("recorded");
      } catch (e) {
        setConsent(e instanceof ApiError && e.code === "CONSENT_EMAIL_MISMATCH" ? "refused" : "failed");
      }
    }
  };

  return (
    <section className="pz-card" data-testid="receipt-panel" data-done-id={doneId}>
      <h3>{t("sales.receipt_title", { number: receiptNumber })}</h3>
      <p data-testid="receipt-mode" data-value={mode ?? ""}>
        {mode === null ? t("sales.receipt_not_chosen") : t(`sales.receipt_mode_${mode}`)}
      </p>
      <div className="pz-row pz-wrap">
        {(["none", "print", "email", "qr"] as const).map((m) => (
          <Button key={m} onClick={() => choose(m)} data-testid={`receipt-mode-${m}`}>
            {t(`sales.receipt_mode_${m}`)}
          </Button>
        ))}
      </div>
      {printed && <p data-testid="receipt-printed">{t("sales.receipt_printed")}</p>}
      {qrUrl && (
        <p data-testid="receipt-qr-url" data-value={qrUrl}>
          {t("sales.receipt_qr_ready")}
        </p>
      )}
      {mode === "email" && (
        <div className="pz-row pz-wrap">
          <TextField label={t("sales.receipt_email")} value={address} onChange={setAddress} inputMode="email" data-testid="receipt-email-input" />
          <Button onClick={() => void send()} disabled={!isValidEmail(address)} data-testid="receipt-email-send">
            {t("sales.receipt_email_send")}
          </Button>
        </div>
      )}
      {emailState !== null && (
        <p data-testid="receipt-email-state" data-value={emailState}>
          {t(`sales.receipt_email_${emailState.replace("-", "_")}`)}
        </p>
      )}
      {consent !== null && (
        <p data-testid="receipt-consent" data-value={consent}>
          {t(`sales.consent_${consent}`)}
        </p>
      )}
    </section>
  );
}
