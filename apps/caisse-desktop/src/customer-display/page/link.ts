import type { DisplayLink } from "@pelzo/caisse-core";
import { isInsideShell } from "../../platform/shell";
import { DISPLAY_TO_TILL, TILL_TO_DISPLAY, openChannelLink, openWindowEventLink } from "../transport";

// The display's side of the transports: the mirror image of the till's.

export { DISPLAY_CHANNEL, DISPLAY_TO_TILL, NULL_LINK, TILL_TO_DISPLAY } from "../transport";
export const TILL_WINDOW = "main";

// Host window events: posts to the till window, listens to what it sends.
export function openPageWindowLink(): DisplayLink {
  return openWindowEventLink(TILL_WINDOW, DISPLAY_TO_TILL, TILL_TO_DISPLAY);
}

// The browser channel, letting through only snapshots: other displays on the
// same channel post upstream messages the page must not read as its own.
export function openPageChannelLink(): DisplayLink {
  return openChannelLink((type) => type === "snapshot");
}

// The one place the page chooses its transport.
export function openDisplayLink(): DisplayLink {
  return isInsideShell() ? openPageWindowLink() : openPageChannelLink();
}
