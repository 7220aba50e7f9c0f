import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useState } from "react";
import type { DisplayLink, DisplayMessage, DisplaySnapshot } from "@pelzo/caisse-core";
import { DisplayContext, type DisplayContextValue } from "./context";
import { useTranslate, type DisplayLanguage, type Translate } from "./i18n";
import { applyMoney } from "./money";
import { displayReducer, INITIAL_VIEW_STATE, languageInUse } from "./reducer";
import { CardWaitView } from "./screens/CardWait";
import { Frame, ZoomButtons } from "./screens/common";
import { DoneView } from "./screens/Done";
import { IdleScreen } from "./screens/Idle";
import { SelfEntryView } from "./screens/SelfEntry";
import { SignatureView } from "./screens/Signature";
import { headingFor } from "./screens/ticket-texts";
import { CartView, PaymentView } from "./screens/Ticket";
import { designUnit, useZoom, type ZoomControlState } from "./zoom";

export const PRESENCE_EVERY_MS = 5000;

export interface CustomerDisplayAppProps {
  link: DisplayLink;
  // A LAN tablet gets the zoom control; the host window and a tab do not.
  lan?: boolean;
  // The LAN root holds the zoom so that its own screens share it.
  zoom?: ZoomControlState;
}

function useViewport(): { width: number; height: number } {
  const read = () => ({ width: window.innerWidth, height: window.innerHeight });
  const [size, setSize] = useState(read);
  useEffect(() => {
    const onResize = () => setSize(read());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return size;
}

export function CustomerDisplayApp({ link, lan = false, zoom: heldZoom }: CustomerDisplayAppProps) {
  const [state, dispatch] = useReducer(displayReducer, INITIAL_VIEW_STATE);
  const post = useCallback((message: DisplayMessage) => {
    try {
      link.post(message);
    } catch {
      /* a failed post is dropped; a LAN link retries what must arrive */
    }
  }, [link]);

  useEffect(() => {
    const stop = link.subscribe((message) => dispatch({ kind: "message", message }));
    post({ v: 1, type: "hello" });
    const timer = setInterval(() => post({ v: 1, type: "presence" }), PRESENCE_EVERY_MS);
    const onHide = () => post({ v: 1, type: "bye" });
    window.addEventListener("pagehide", onHide);
    return () => {
      stop();
      clearInterval(timer);
      window.removeEventListener("pagehide", onHide);
    };
  }, [link, post]);

  const language = languageInUse(state);
  const t = useTranslate(language);
  const ownZoom = useZoom(lan && !heldZoom);
  const zoom = heldZoom ?? ownZoom;
  const viewport = useViewport();
  const unit = designUnit(viewport.width, viewport.height, zoom?.value ?? 100);
  const snapshot = state.display.snapshot;

  useLayoutEffect(() => {
    document.documentElement.lang = language;
  }, [language]);
  useLayoutEffect(() => {
    document.documentElement.style.setProperty("--pz-u", `${unit}px`);
    document.documentElement.style.setProperty("--pz-zoom", String((zoom?.value ?? 100) / 100));
  }, [unit, zoom?.value]);

  const setLanguage = useCallback((l: DisplayLanguage) => dispatch({ kind: "language", language: l }), []);

  // Amounts must be formatted with this snapshot's money before any screen draws.
  if (snapshot) applyMoney(snapshot.money);

  const context = useMemo<DisplayContextValue | null>(
    () => (snapshot ? { post, language, setLanguage, t, unit, zoom, snapshot, highlight: state.highlight } : null),
    // t changes identity every render; language covers it.
    [post, language, setLanguage, unit, zoom, snapshot, state.highlight],
  );

  if (!context || !snapshot) {
    return (
      <div className="pz-cd-blank" data-testid="screen-blank">
        {zoom && (
          <div className="pz-cd-corner">
            <ZoomButtons zoom={zoom} t={t} />
          </div>
        )}
      </div>
    );
  }
  return <DisplayContext.Provider value={context}>{renderScreen(snapshot.screen, t)}</DisplayContext.Provider>;
}

// A function, not a component: each screen keeps its own state across snapshots.
function renderScreen(s: DisplaySnapshot["screen"], t: Translate) {
  switch (s.type) {
    case "idle":
      return <IdleScreen />;
    case "cart":
      return (
        <Frame heading={headingFor(t, null, s.kind)} showLanguage>
          <CartView screen={s} />
        </Frame>
      );
    case "payment":
      return (
        <Frame heading={headingFor(t, "payment", s.kind)} showLanguage stage="payment">
          <PaymentView screen={s} />
        </Frame>
      );
    case "done":
      return <DoneView key={s.doneId} screen={s} />;
    case "self-entry":
      return <SelfEntryView key={s.entryId} screen={s} />;
    case "card-wait":
      return <CardWaitView screen={s} />;
    case "signature":
      return <SignatureView key={s.requestId} screen={s} />;
  }
}
