import { invoke } from "./invoke";

// Restarts the application through the host's process bridge. The host does
// not answer: the promise settles only when the bridge refuses.
export function relaunch(): Promise<void> {
  return invoke<void>("process.restart");
}
