import { invoke } from "./invoke";

// An http, https, mailto or tel address with the system's default handler,
// through the shell bridge (the opener's openUrl does the same for pages).
export function shellOpen(url: string): Promise<void> {
  return invoke<void>("shell.open", { url });
}
