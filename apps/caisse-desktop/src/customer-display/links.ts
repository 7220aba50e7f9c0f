import type { DisplayLink } from "@pelzo/caisse-core";
import { listen, type UnlistenFn } from "../platform/events";
import { invoke } from "../platform/invoke";
import { isInsideShell } from "../platform/shell";
import { isTrainingMode } from "../training";
import { getLanStatus } from "./lanStatus";
import { getDisplayPrefs } from "./prefs";
import {
  DISPLAY_TO_TILL,
  TILL_TO_DISPLAY,
  hostSubscription,
  isInbound,
  openChannelLink,
  openWindowEventLink,
  releaseAll,
  type InboundMessage,
} from "./transport";

export {
  DISPLAY_CHANNEL,
  DISPLAY_TO_TILL,
  NULL_LINK,
  TILL_TO_DISPLAY,
  openChannelLink,
  openWindowEventLink,
  type InboundMessage,
  type LinkHandler,
} from "./transport";

// The till's side of the transports, and the LAN's, which only the till has.

export const DISPLAY_WINDOW = "customer-display";
export const LAN_TO_TILL = "customer-display:lan-to-till";

export function fanOutLinks(links: readonly DisplayLink[]): DisplayLink {
  const each = (fn: (link: DisplayLink) => void) => {
    for (const link of links) {
      try {
        fn(link);
      } catch {
        /* one failing link does not stop the others */
      }
    }
  };
  return {
    post: (message) => each((link) => link.post(message)),
    subscribe(handler) {
      const stops: Array<() => void> = [];
      each((link) => stops.push(link.subscribe(handler)));
      return () => stops.forEach((stop) => stop());
    },
    close: () => each((link) => link.close()),
  };
}

export function openTillLink(extra: readonly DisplayLink[] = []): DisplayLink {
  const base = isInsideShell()
    ? openWindowEventLink(DISPLAY_WINDOW, TILL_TO_DISPLAY, DISPLAY_TO_TILL)
    : openChannelLink((type) => type !== "snapshot");
  return extra.length === 0 ? base : fanOutLinks([base, ...extra]);
}

/** One command per snapshot: the host copies the frame to every tablet. */
export async function broadcastLanFrame(frame: string): Promise<void> {
  try {
    await invoke<void>("lan_display_broadcast", { frame });
  } catch {
    console.warn("lan display: broadcast failed");
  }
}

const CLIENT_ID = /^[A-Za-z0-9_-]{1,64}$/;

/** The tablet's message out of a relayed event, or null when it is not one. */
export function lanInbound(payload: unknown): { client: string; message: InboundMessage } | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { client, body } = payload as { client?: unknown; body?: unknown };
  if (typeof client !== "string" || !CLIENT_ID.test(client) || typeof body !== "string") return null;
  let message: unknown;
  try {
    message = JSON.parse(body);
  } catch {
    return null;
  }
  return isInbound(message) ? { client, message } : null;
}

export function openLanTillLink(): DisplayLink {
  const training = isTrainingMode();
  const wanted = () => !training && getDisplayPrefs().tablets;
  const releases = new Set<UnlistenFn>();
  return {
    post(message) {
      if (!wanted() || !getLanStatus().running) return;
      void broadcastLanFrame(JSON.stringify(message));
    },
    subscribe(handler) {
      const sub = hostSubscription(releases, () =>
        listen<unknown>(LAN_TO_TILL, (payload) => {
          if (!sub.active() || !wanted()) return;
          const inbound = lanInbound(payload);
          if (inbound) handler(inbound.message, `lan:${inbound.client}`);
        }),
      );
      return sub.stop;
    },
    close() {
      releaseAll(releases);
    },
  };
}
