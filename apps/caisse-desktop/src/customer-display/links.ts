import type { DisplayLink, DisplayMessage, DisplaySource } from "@pelzo/caisse-core";
import { emitTo, listen, type UnlistenFn } from "../platform/events";
import { invoke } from "../platform/invoke";
import { isInsideShell } from "../platform/shell";
import { isTrainingMode } from "../training";
import { getLanStatus } from "./lanStatus";
import { getDisplayPrefs } from "./prefs";

// The till's side of the transports. Every failure is swallowed: a display
// that misses a snapshot gets the next one, or the current one on its hello.

export const DISPLAY_WINDOW = "customer-display";
export const DISPLAY_CHANNEL = "pelzo-customer-display";
export const TILL_TO_DISPLAY = "customer-display:till-to-display";
export const DISPLAY_TO_TILL = "customer-display:display-to-till";
export const LAN_TO_TILL = "customer-display:lan-to-till";

export type InboundMessage = Record<string, unknown> & { type: string };
export type LinkHandler = (message: InboundMessage, source: DisplaySource) => void;

const isInbound = (v: unknown): v is InboundMessage =>
  typeof v === "object" && v !== null && !Array.isArray(v) && typeof (v as { type?: unknown }).type === "string";

export const NULL_LINK: DisplayLink = { post() {}, subscribe: () => () => {}, close() {} };

// Host listeners register asynchronously. An unsubscribe that comes first
// must still release the listener once it exists, or it leaks for the page's life.
function hostSubscription(
  releases: Set<UnlistenFn>,
  register: () => Promise<UnlistenFn>,
): { stop: () => void; active: () => boolean } {
  let unlisten: UnlistenFn | null = null;
  let dropped = false;
  register()
    .then((fn) => {
      if (dropped) fn();
      else {
        unlisten = fn;
        releases.add(fn);
      }
    })
    .catch(() => {});
  return {
    active: () => !dropped,
    stop() {
      dropped = true;
      if (unlisten) {
        releases.delete(unlisten);
        const fn = unlisten;
        unlisten = null;
        fn();
      }
    },
  };
}

function releaseAll(releases: Set<UnlistenFn>): void {
  for (const release of [...releases]) {
    try {
      release();
    } catch {
      /* already gone */
    }
  }
  releases.clear();
}

export function openWindowEventLink(target: string, outgoing: string, incoming: string): DisplayLink {
  const releases = new Set<UnlistenFn>();
  return {
    post(message: DisplayMessage) {
      emitTo(target, outgoing, message).catch(() => {});
    },
    subscribe(handler) {
      const sub = hostSubscription(releases, () =>
        listen<unknown>(incoming, (payload) => {
          if (sub.active() && isInbound(payload)) handler(payload, "local");
        }),
      );
      return sub.stop;
    },
    close() {
      releaseAll(releases);
    },
  };
}

export function openChannelLink(typeFilter: (type: string) => boolean): DisplayLink {
  let channel: BroadcastChannel;
  try {
    if (typeof BroadcastChannel === "undefined") return NULL_LINK;
    channel = new BroadcastChannel(DISPLAY_CHANNEL);
  } catch {
    return NULL_LINK;
  }
  return {
    post(message) {
      try {
        channel.postMessage(message);
      } catch {
        /* a closed channel */
      }
    },
    subscribe(handler) {
      const onMessage = (event: MessageEvent) => {
        if (isInbound(event.data) && typeFilter(event.data.type)) handler(event.data, "local");
      };
      channel.addEventListener("message", onMessage);
      return () => channel.removeEventListener("message", onMessage);
    },
    close() {
      channel.close();
    },
  };
}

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
