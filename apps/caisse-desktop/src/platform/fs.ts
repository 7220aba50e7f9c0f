import { invoke } from "./invoke";

// Bytes travel to and from the host as base64 text.
export function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

export function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

// The host's answer when a file that must be new already exists.
export function isAlreadyExists(error: unknown): boolean {
  return typeof error === "string" && error.startsWith("file already exists: ");
}

// Paths are absolute; the host confines them to the Downloads folder.
export function exists(path: string): Promise<boolean> {
  return invoke<boolean>("fs.exists", { path });
}

export interface WriteFileOptions {
  append?: boolean;
  // Default true.
  create?: boolean;
  // Fails with an "already exists" error instead of replacing a file.
  createNew?: boolean;
}

export function writeFile(path: string, data: Uint8Array, options: WriteFileOptions = {}): Promise<void> {
  return invoke<void>("fs.write_file", { path, data: toBase64(data), options });
}

export interface OpenOptions {
  write?: boolean;
  append?: boolean;
  truncate?: boolean;
  create?: boolean;
  createNew?: boolean;
}

// A file opened for writing; close it when done.
export class FileHandle {
  constructor(readonly rid: number) {}

  write(data: Uint8Array): Promise<number> {
    return invoke<number>("fs.write", { rid: this.rid, data: toBase64(data) });
  }

  close(): Promise<void> {
    return invoke<void>("resources.close", { rid: this.rid });
  }
}

export async function open(path: string, options: OpenOptions): Promise<FileHandle> {
  const rid = await invoke<number>("fs.open", { path, options });
  return new FileHandle(rid);
}
