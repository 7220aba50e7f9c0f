import { useCallback, useEffect, useRef, useState } from "react";
import { setLanStatus, type LanDisplayStatus } from "../lanStatus";
import { copyText } from "../../platform/clipboard";
import { closeLanPairing, fetchLanStatus, openLanPairing, type LanPairing } from "./commands";
import { getLanSettings } from "./settings";
import { useLanView } from "./useLanState";

export const DIALOG_POLL_MS = 1000;

export interface LanPairingModel {
  status: LanDisplayStatus;
  address: string | null;
  link: string | null;
  code: string | null;
  secondsLeft: number | null;
  refusal: "cooldown" | "failed" | null;
  opening: boolean;
  open(): void;
  copyLink(): void;
  copied: boolean | null;
}

export function pairingAddress(status: LanDisplayStatus): string | null {
  return status.running && status.ip && status.port !== null ? `http://${status.ip}:${status.port}` : null;
}

// The key rides in the fragment, which a browser never sends to the server.
export const pairingLink = (address: string, secret: string): string => `${address}/ecran#k=${secret}`;

export const formatCountdown = (seconds: number): string => `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;

// A code held by the dialog, with the number of the open that brought it.
interface HeldPairing extends LanPairing {
  answer: number;
}

// The model of the pairing dialog; mounted only while the dialog is open.
export function useLanPairing(): LanPairingModel {
  const { status } = useLanView();
  const [now, setNow] = useState(() => Date.now());
  const [held, setHeld] = useState<HeldPairing | null>(null);
  const [refusal, setRefusal] = useState<"cooldown" | "failed" | null>(null);
  const [opening, setOpening] = useState(false);
  const [copied, setCopied] = useState<boolean | null>(null);
  const mounted = useRef(true);
  const openedHere = useRef(false);
  const inFlight = useRef(false);
  const answers = useRef(0);

  // The host ends a pairing when a device used the code, it expired or too
  // many wrong codes were typed, and the code shown must go with it. Only a
  // status asked for after the code came can say so: one asked before dates
  // from before the open, and a device may pair before any poll saw the code.
  const refresh = useCallback(() => {
    setNow(Date.now());
    const asked = answers.current;
    void fetchLanStatus().then((s) => {
      if (!mounted.current || !s) return;
      setLanStatus(s);
      setHeld((h) => (h && h.answer === asked && s.pairing?.expiresAtMs !== h.expiresAtMs ? null : h));
    });
  }, []);

  useEffect(() => {
    refresh();
    const timer = setInterval(refresh, DIALOG_POLL_MS);
    return () => clearInterval(timer);
  }, [refresh]);

  const open = useCallback(() => {
    if (inFlight.current) return;
    inFlight.current = true;
    setOpening(true);
    setRefusal(null);
    void openLanPairing().then((answer) => {
      inFlight.current = false;
      if (!mounted.current) {
        // The dialog closed while the code was on its way: end that pairing.
        if ("pairing" in answer) void closeLanPairing();
        return;
      }
      setOpening(false);
      if ("pairing" in answer) {
        openedHere.current = true;
        answers.current += 1;
        setHeld({ ...answer.pairing, answer: answers.current });
        refresh();
      } else {
        setRefusal(answer.refusal);
      }
    });
  }, [refresh]);

  useEffect(() => {
    mounted.current = true;
    open();
    return () => {
      mounted.current = false;
      if (openedHere.current) void closeLanPairing();
    };
  }, [open]);

  // A status that shows another expiry has just ended the code, or dates from
  // before it: the held code's own expiry is the one to count down.
  const expiresAtMs = held?.expiresAtMs ?? 0;
  useEffect(() => {
    if (held && now >= expiresAtMs) setHeld(null);
  }, [held, now, expiresAtMs]);

  const address = pairingAddress(status);
  const link = address ? pairingLink(address, getLanSettings().secret) : null;

  const copyLink = useCallback(() => {
    if (!link) return;
    copyText(link).then(
      () => mounted.current && setCopied(true),
      () => mounted.current && setCopied(false),
    );
  }, [link]);

  const live = held && now < expiresAtMs ? held : null;
  return {
    status,
    address,
    link,
    code: live?.code ?? null,
    secondsLeft: live ? Math.max(0, Math.ceil((expiresAtMs - now) / 1000)) : null,
    refusal,
    opening,
    open,
    copyLink,
    copied,
  };
}
