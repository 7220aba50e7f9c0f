import type { DisplayLink, DisplayMessage } from "@pelzo/caisse-core";
import { emitTo, listen } from "../../platform/events";
import { isInsideShell } from "../../platform/shell";

// The display's side of the transports: the mirror image of the till's.

export const DISPLAY_CHANNEL = "pelzo-customer-display";
export const TILL_TO_DISPLAY = "customer-display:till-to-display";
export const DISPLAY_TO_TILL = "customer-display:display-to-till";
export const TILL_WINDOW = "main";

type Inbound = Record<string, unknown> & { type: string };
type Handler = Parameters<DisplayLink["subscribe"]>[0];

const isInbound = (v: unknown): v is Inbound =>
  typeof v === "object" && v !== null && !Array.isArray(v) && typeof (v as { type?: unknown }).type === "string";

export const NULL_LINK: DisplayLink = { post() {}, subscribe: () => () => {}, close() {} };

// Host window events: posts to the till window, listens to what it sends.
export function openPageWindowLink(): DisplayLink {
  const releases = new Set<() => void>();
  return {
    post(message: DisplayMessage) {
      emitTo(TILL_WINDOW, DISPLAY_TO_TILL, message).catch(() => {});
    },
    subscribe(handler: Handler) {
      let stop: (() => void) | null = null;
      let dropped = false;
      listen<unknown>(TILL_TO_DISPLAY, (payload) => {
        if (!dropped && isInbound(payload)) handler(payload, "local");
      })
        .then((unlisten) => {
          if (dropped) unlisten();
          else {
            stop = unlisten;
            releases.add(unlisten);
          }
        })
        .catch(() => {});
      return () => {
        dropped = true;
        if (stop) {
          releases.delete(stop);
          stop();
        }
      };
    },
    close() {
      releases.forEach((r) => r());
      releases.clear();
    },
  };
}

// The browser channel, letting through only snapshots: other displays on the
// same channel post upstream messages the page must not read as its own.
export function openPageChannelLink(): DisplayLink {
  let channel: BroadcastChannel;
  try {
    if (typeof BroadcastChannel === "undefined") return NULL_LINK;
    channel = new BroadcastChannel(DISPLAY_CHANNEL);
  } catch {
    return NULL_LINK;
  }
  return {
    post(message: DisplayMessage) {
      try {
        channel.postMessage(message);
      } catch {
        /* a closed channel: nothing to tell */
      }
    },
    subscribe(handler: Handler) {
      const onMessage = (event: MessageEvent) => {
        if (isInbound(event.data) && event.data.type === "snapshot") handler(event.data, "local");
      };
      channel.addEventListener("message", onMessage);
      return () => channel.removeEventListener("message", onMessage);
    },
    close() {
      channel.close();
    },
  };
}

// The one place the page chooses its transport.
export function openDisplayLink(): DisplayLink {
  return isInsideShell() ? openPageWindowLink() : openPageChannelLink();
}
