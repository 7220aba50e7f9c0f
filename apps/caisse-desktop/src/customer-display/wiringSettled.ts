// The page's display wiring starts by putting the host in the state the
// preferences ask for: a server left running with tablets off is stopped, a
// display window that is turned off is closed. Once both first steps have
// answered, the root element carries data-display-wiring="settled", so a tool
// that drives the host from outside (a test opening a window or starting a
// server by hand) knows the wiring will not undo its work.
export type WiringStep = "lan" | "window";

const pending = new Set<WiringStep>(["lan", "window"]);

export function wiringStepDone(step: WiringStep): void {
  if (!pending.delete(step) || pending.size > 0) return;
  if (typeof document !== "undefined") document.documentElement.dataset.displayWiring = "settled";
}
