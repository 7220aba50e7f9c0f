import { exists, isAlreadyExists, writeFile } from "../platform/fs";
import { openPath, revealItemInDir } from "../platform/opener";
import { downloadDir, join } from "../platform/paths";
import { isInsideShell } from "../platform/shell";

export type SaveOutcome = "opened" | "revealed" | "downloaded";

// The file was written, but neither its application nor the file manager
// could be started: the caller can still tell the user where it is.
export class DocumentNotShownError extends Error {
  constructor(
    readonly path: string,
    cause: unknown,
  ) {
    super(`saved to ${path}, but it could not be shown: ${String(cause)}`, { cause });
    this.name = "DocumentNotShownError";
  }
}

const VIEWABLE = new Set(["pdf", "png", "jpg", "jpeg", "gif", "webp", "bmp", "svg"]);
const MAX_NAME_LENGTH = 180;
const MAX_TRIES = 1000;

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
}

// A name that stays one file in the Downloads folder whatever the document's
// title holds: no folder separators, control characters or reserved marks.
export function safeFileName(name: string): string {
  let s = name.replace(/[\u0000-\u001f\u007f/\\:*?"<>|]/g, "_").trim();
  s = s.replace(/^\.+/, "").replace(/[. ]+$/, "");
  if (s.length > MAX_NAME_LENGTH) {
    const ext = extensionOf(s);
    const keep = ext ? MAX_NAME_LENGTH - ext.length - 1 : MAX_NAME_LENGTH;
    s = ext ? `${s.slice(0, keep)}.${ext}` : s.slice(0, keep);
  }
  return s === "" ? "document" : s;
}

// "ticket.pdf", then "ticket (1).pdf", "ticket (2).pdf"...
export function candidateName(name: string, n: number): string {
  if (n === 0) return name;
  const dot = name.lastIndexOf(".");
  return dot > 0 ? `${name.slice(0, dot)} (${n})${name.slice(dot)}` : `${name} (${n})`;
}

function downloadInBrowser(bytes: Uint8Array, fileName: string): SaveOutcome {
  const blob = new Blob([bytes as BlobPart]);
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = fileName;
  a.rel = "noopener";
  a.style.display = "none";
  document.body.appendChild(a);
  try {
    a.click();
  } finally {
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
  }
  return "downloaded";
}

// Writes the document under a name not yet taken; never replaces a file.
async function writeFreshFile(folder: string, name: string, bytes: Uint8Array): Promise<string> {
  for (let n = 0; n < MAX_TRIES; n++) {
    const path = await join(folder, candidateName(name, n));
    if (await exists(path)) continue;
    try {
      await writeFile(path, bytes, { createNew: true });
      return path;
    } catch (e) {
      if (isAlreadyExists(e)) continue; // taken between the check and the write
      throw e;
    }
  }
  throw new Error(`no free file name for ${name} in ${folder}`);
}

// Inside the application: saved in the Downloads folder, then opened (a PDF
// or an image) or shown in its folder. In a browser: downloaded.
export async function saveDocument(bytes: Uint8Array, fileName: string): Promise<SaveOutcome> {
  const name = safeFileName(fileName);
  if (!isInsideShell()) return downloadInBrowser(bytes, name);
  const path = await writeFreshFile(await downloadDir(), name, bytes);
  if (VIEWABLE.has(extensionOf(name))) {
    try {
      await openPath(path);
      return "opened";
    } catch {
      // no viewer for it: show the file instead
    }
  }
  try {
    await revealItemInDir(path);
    return "revealed";
  } catch (e) {
    throw new DocumentNotShownError(path, e);
  }
}
