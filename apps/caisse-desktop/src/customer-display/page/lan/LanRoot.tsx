import { useCallback, useEffect, useLayoutEffect, useState } from "react";
import { CustomerDisplayApp } from "../App";
import { displayLanguageOf, useTranslate, type DisplayLanguage } from "../i18n";
import { ZoomButtons } from "../screens/common";
import { designUnit, useZoom, type ZoomControlState } from "../zoom";
import { onDisplayKeyLink, readDisplayKey, storeDisplayKey } from "./key";
import { openLanDisplayLink, type LanDisplayLink } from "./link";
import { PairingScreen } from "./PairingScreen";

export const RECONNECTING_AFTER_MS = 5000;

function deviceLanguage(): DisplayLanguage {
  return displayLanguageOf((globalThis.navigator?.language ?? "").split("-")[0]!.toLowerCase());
}

// Keeps --pz-u right on the screens drawn outside the display app.
function useDesignUnit(zoom: number): void {
  const [size, setSize] = useState(() => ({ w: window.innerWidth, h: window.innerHeight }));
  useEffect(() => {
    const onResize = () => setSize({ w: window.innerWidth, h: window.innerHeight });
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  useLayoutEffect(() => {
    document.documentElement.style.setProperty("--pz-u", `${designUnit(size.w, size.h, zoom)}px`);
    document.documentElement.style.setProperty("--pz-zoom", String(zoom / 100));
  }, [size, zoom]);
}

// A tablet on the shop's network: the pairing screen until it holds a key,
// then the display over the LAN link.
export function LanRoot() {
  const [key, setKey] = useState<string | null>(() => readDisplayKey());
  const [link, setLink] = useState<LanDisplayLink | null>(null);
  const zoom = useZoom(true)!;
  const forget = useCallback(() => setKey(null), []);

  useEffect(() => onDisplayKeyLink(setKey), []);

  useEffect(() => {
    if (!key) {
      setLink(null);
      return;
    }
    const opened = openLanDisplayLink(key);
    setLink(opened);
    return () => opened.close();
  }, [key]);

  if (!key) {
    return (
      <PairingRoot
        zoom={zoom}
        onKey={(k) => {
          storeDisplayKey(k);
          setKey(k);
        }}
      />
    );
  }
  if (!link) return null;
  return <LinkWatcher key={key} link={link} zoom={zoom} onRevoked={forget} />;
}

function PairingRoot({ zoom, onKey }: { zoom: ZoomControlState; onKey(key: string): void }) {
  useDesignUnit(zoom.value);
  const language = deviceLanguage();
  useLayoutEffect(() => {
    document.documentElement.lang = language;
  }, [language]);
  return <PairingScreen language={language} zoom={zoom} onKey={onKey} />;
}

interface LinkWatcherProps {
  link: LanDisplayLink;
  zoom: ZoomControlState;
  onRevoked(): void;
}

// Watches the link: a revoked key goes back to pairing; a link down for a
// while covers the display and restarts it blank, so no stale ticket stays.
function LinkWatcher({ link, zoom, onRevoked }: LinkWatcherProps) {
  const [cover, setCover] = useState<DisplayLanguage | null>(null);
  const [generation, setGeneration] = useState(0);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onStatus = (status: string) => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      if (status === "revoked") onRevoked();
      else if (status === "down")
        timer = setTimeout(() => {
          setCover(displayLanguageOf(document.documentElement.lang));
          setGeneration((g) => g + 1);
        }, RECONNECTING_AFTER_MS);
    };
    const stopStatus = link.onStatus(onStatus);
    onStatus(link.status());
    const stopMessages = link.subscribe(() => setCover(null));
    return () => {
      if (timer !== null) clearTimeout(timer);
      stopStatus();
      stopMessages();
    };
  }, [link, onRevoked]);

  return (
    <>
      <CustomerDisplayApp key={generation} link={link} lan zoom={zoom} />
      {cover !== null && <ReconnectingCover language={cover} zoom={zoom} />}
    </>
  );
}

function ReconnectingCover({ language, zoom }: { language: DisplayLanguage; zoom: ZoomControlState }) {
  const t = useTranslate(language);
  return (
    <div className="pz-cd-reconnecting" data-testid="lan-reconnecting">
      <div className="pz-cd-corner">
        <ZoomButtons zoom={zoom} t={t} />
      </div>
      <p>{t("reconnecting")}</p>
    </div>
  );
}
