import type { DisplayLink, DisplayMessage, DisplaySource } from "@pelzo/caisse-core";
import { emitTo, listen, type UnlistenFn } from "../platform/events";

// The transports both sides of a display speak: host window events and the
// browser channel. Nothing of the till here, so the display page can bundle it
// alone. Every failure is swallowed: a display that misses a snapshot gets the
// next one, or the current one on its hello.

export const DISPLAY_CHANNEL = "pelzo-customer-display";
export const TILL_TO_DISPLAY = "customer-display:till-to-display";
export const DISPLAY_TO_TILL = "customer-display:display-to-till";

export type InboundMessage = Record<string, unknown> & { type: string };
export type LinkHandler = (message: InboundMessage, source: DisplaySource) => void;

export const isInbound = (v: unknown): v is InboundMessage =>
  typeof v === "object" && v !== null && !Array.isArray(v) && typeof (v as { type?: unknown }).type === "string";

export const NULL_LINK: DisplayLink = { post() {}, subscribe: () => () => {}, close() {} };

// Host listeners register asynchronously. An unsubscribe that comes first
// must still release the listener once it exists, or it leaks for the page's life.
export function hostSubscription(
  releases: Set<UnlistenFn>,
  register: () => Promise<UnlistenFn>,
): { stop: () => void; active: () => boolean; registered: Promise<void> } {
  let unlisten: UnlistenFn | null = null;
  let dropped = false;
  const registered = register()
    .then((fn) => {
      if (dropped) fn();
      else {
        unlisten = fn;
        releases.add(fn);
      }
    })
    .catch(() => {});
  return {
    registered,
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

export function releaseAll(releases: Set<UnlistenFn>): void {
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
  // Posts wait for the link's listeners to be registered: a hello sent at once
  // would otherwise draw its answer before anyone listens for it.
  let listening: Promise<unknown> = Promise.resolve();
  return {
    post(message: DisplayMessage) {
      void listening.then(() => emitTo(target, outgoing, message)).catch(() => {});
    },
    subscribe(handler) {
      const sub = hostSubscription(releases, () =>
        listen<unknown>(incoming, (payload) => {
          if (sub.active() && isInbound(payload)) handler(payload, "local");
        }),
      );
      listening = Promise.all([listening, sub.registered]);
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

