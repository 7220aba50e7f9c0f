import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { decodeSignature, pointCount, SIGNATURE_INK_POINTS } from "@pelzo/caisse-core";
import { Button, Notice } from "../../components/fields";
import { activeDisplayController, useDisplayPresent, withDisplay } from "../../customer-display/access";
import type { SignatureChannel } from "../../customer-display/controller";
import { signatureImage, type SignatureImageSource } from "../../customer-display/signature-image";
import { canTypeName } from "../../customer-display/page/signature/typed";
import { randomId } from "./randomId";

// Stand-in for a customer signature request (a bike handed over): signed on
// the display when one is there, else on the till's own pad.

export const DISPLAY_SILENCE_MS = 180_000;

export type FallbackReason = "display_silent" | "display_lost" | "display_unreadable";
type Phase =
  | { kind: "form"; notice: "display_cancelled" | null }
  | { kind: "display"; requestId: string }
  | { kind: "pad"; reason: FallbackReason }
  | { kind: "review"; method: "typed" | "drawn"; channel: SignatureChannel | "till"; image: string | null; points: number };

const SIGNER = "Alice Martin";

export function SignatureRequest() {
  const { t, i18n } = useTranslation();
  const present = useDisplayPresent();
  const [open, setOpen] = useState(false);
  const [phase, setPhase] = useState<Phase>({ kind: "form", notice: null });
  const requestId = phase.kind === "display" ? phase.requestId : null;
  const canUseDisplay = present && activeDisplayController() !== null;

  const review = async (source: SignatureImageSource, channel: SignatureChannel | "till", points: number) => {
    const image = await signatureImage(source).catch(() => null);
    setPhase({ kind: "review", method: source.method, channel, image: image?.ok ? image.base64 : null, points });
  };

  // The display's answers, and its silence.
  useEffect(() => {
    if (requestId === null) return;
    let silence = setTimeout(() => setPhase({ kind: "pad", reason: "display_silent" }), DISPLAY_SILENCE_MS);
    const stop = withDisplay(
      (c) =>
        c.onSignature((m, channel) => {
          if (m.requestId !== requestId) return;
          if (m.type === "signature-active") {
            clearTimeout(silence);
            silence = setTimeout(() => setPhase({ kind: "pad", reason: "display_silent" }), DISPLAY_SILENCE_MS);
          } else if (m.type === "signature-cancel") {
            setPhase({ kind: "form", notice: "display_cancelled" });
          } else if (m.type === "signature-submit") {
            if (m.method === "typed") {
              if (!canTypeName(SIGNER)) return setPhase({ kind: "pad", reason: "display_unreadable" });
              c.holdSignature(requestId);
              void review({ method: "typed", name: SIGNER }, channel, 0);
            } else {
              const decoded = decodeSignature(m.signature);
              if (!decoded.ok || pointCount(decoded.drawing) < SIGNATURE_INK_POINTS) {
                return setPhase({ kind: "pad", reason: "display_unreadable" });
              }
              c.holdSignature(requestId);
              void review({ method: "drawn", drawing: decoded.drawing }, channel, pointCount(decoded.drawing));
            }
          }
        }),
      () => {},
    );
    return () => {
      clearTimeout(silence);
      stop();
    };
  }, [requestId]);

  // The display keeps the request (as waiting, once held) through the review;
  // a fallback, a cancel or leaving frees it.
  const held = useRef<string | null>(null);
  const release = () => {
    const id = held.current;
    held.current = null;
    if (id !== null) withDisplay((c) => c.endSignature(id), undefined);
  };
  useEffect(() => {
    if (phase.kind !== "display" && phase.kind !== "review") release();
  }, [phase.kind]);
  useEffect(() => release, []);

  useEffect(() => {
    if (requestId !== null && !present) setPhase({ kind: "pad", reason: "display_lost" });
  }, [present, requestId]);

  const sendToDisplay = () => {
    const id = randomId("signature-");
    const sent = withDisplay(
      (c) => {
        c.beginSignature({
          requestId: id,
          kind: "bike_handover",
          locale: i18n.language,
          title: t("sales.signature_doc_title"),
          summary: [t("sales.signature_doc_heading"), t("sales.signature_doc_line")],
          consentText: t("sales.signature_consent"),
          signerName: SIGNER,
        });
        return true;
      },
      false,
    );
    if (sent) {
      held.current = id;
      setPhase({ kind: "display", requestId: id });
    } else setPhase({ kind: "pad", reason: "display_lost" });
  };

  const leave = () => {
    release();
    setPhase({ kind: "form", notice: null });
    setOpen(false);
  };

  if (!open) {
    return (
      <Button onClick={() => setOpen(true)} data-testid="signature-open">
        {t("sales.signature_open")}
      </Button>
    );
  }
  return (
    <section className="pz-card" data-testid="signature-panel" data-phase={phase.kind} data-request-id={requestId ?? undefined}>
      <h3>{t("sales.signature_doc_title")}</h3>
      {phase.kind === "form" && (
        <>
          {phase.notice && (
            <Notice tone="information" data-testid="signature-notice">
              <span data-value={phase.notice}>{t(`sales.signature_${phase.notice}`)}</span>
            </Notice>
          )}
          <p>{t("sales.signature_signer", { name: SIGNER })}</p>
          <Button onClick={sendToDisplay} disabled={!canUseDisplay} data-testid="signature-use-display">
            {t("sales.signature_use_display")}
          </Button>
          <Button onClick={() => setPhase({ kind: "pad", reason: "display_lost" })} data-testid="signature-use-pad">
            {t("sales.signature_use_pad")}
          </Button>
        </>
      )}
      {phase.kind === "display" && <p data-testid="signature-waiting">{t("sales.signature_waiting")}</p>}
      {phase.kind === "pad" && (
        <div data-testid="signature-pad" data-reason={phase.reason}>
          <Notice tone="information" data-testid="signature-fallback">
            <span data-value={phase.reason}>{t(`sales.signature_${phase.reason}`)}</span>
          </Notice>
          <Button onClick={() => void review({ method: "typed", name: SIGNER }, "till", 0)} data-testid="signature-pad-sign">
            {t("sales.signature_pad_sign")}
          </Button>
        </div>
      )}
      {phase.kind === "review" && (
        <div data-testid="signature-review" data-method={phase.method} data-channel={phase.channel} data-points={phase.points}>
          <p>{t("sales.signature_received")}</p>
          {phase.image && <img alt={t("sales.signature_image")} src={`data:image/png;base64,${phase.image}`} data-testid="signature-image" />}
        </div>
      )}
      <Button onClick={leave} data-testid="signature-close">
        {t("common.close")}
      </Button>
    </section>
  );
}
