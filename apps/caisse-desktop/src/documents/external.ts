import { openUrl } from "../platform/opener";
import { isInsideShell } from "../platform/shell";

// The mail client for "mailto:", the phone application for "tel:", the
// browser for web addresses. In a browser: a new tab that knows nothing of
// this page (no opener, no referrer).
export async function openExternal(url: string): Promise<void> {
  if (isInsideShell()) {
    await openUrl(url);
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}
