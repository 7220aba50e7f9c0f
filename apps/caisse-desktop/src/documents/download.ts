import { hostFetch } from "../platform/http";
import { isInsideShell } from "../platform/shell";
import { saveDocument, type SaveOutcome } from "./saveDocument";

// Inside the application the host fetches the file (a failed status fails
// with "HTTP <status>") and it is saved like any document; in a browser the
// address opens in a new tab, where the browser downloads it.
export async function downloadDocument(url: string, fileName: string): Promise<SaveOutcome> {
  if (!isInsideShell()) {
    window.open(url, "_blank", "noopener,noreferrer");
    return "downloaded";
  }
  const response = await hostFetch(url);
  if (!response.ok) {
    await response.cancelBody().catch(() => undefined);
    throw new Error(`HTTP ${response.status}`);
  }
  return saveDocument(await response.bytes(), fileName);
}
