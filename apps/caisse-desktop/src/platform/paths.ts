import { invoke } from "./invoke";

export type KnownDirectory =
  | "Download"
  | "Desktop"
  | "Document"
  | "Picture"
  | "Music"
  | "Video"
  | "Home"
  | "Temp"
  | "AppData"
  | "AppLocalData"
  | "AppConfig"
  | "AppCache";

export function knownDirectory(directory: KnownDirectory): Promise<string> {
  return invoke<string>("path.resolve_directory", { directory });
}

// The user's Downloads folder.
export function downloadDir(): Promise<string> {
  return knownDirectory("Download");
}

export function join(...paths: string[]): Promise<string> {
  return invoke<string>("path.join", { paths });
}

export function resolve(...paths: string[]): Promise<string> {
  return invoke<string>("path.resolve", { paths });
}

export function normalize(path: string): Promise<string> {
  return invoke<string>("path.normalize", { path });
}

export function basename(path: string, ext?: string): Promise<string> {
  return invoke<string>("path.basename", ext === undefined ? { path } : { path, ext });
}

export function dirname(path: string): Promise<string> {
  return invoke<string>("path.dirname", { path });
}

// Without the dot; "" when the name has none.
export function extname(path: string): Promise<string> {
  return invoke<string>("path.extname", { path });
}

export function isAbsolute(path: string): Promise<boolean> {
  return invoke<boolean>("path.is_absolute", { path });
}
