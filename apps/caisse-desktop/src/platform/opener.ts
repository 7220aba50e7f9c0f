import { invoke } from "./invoke";

// A file of the Downloads folder, with its default application.
export function openPath(path: string): Promise<void> {
  return invoke<void>("opener.open_path", { path });
}

// A "mailto:", "tel:", "http:" or "https:" address, with the system's
// default handler.
export function openUrl(url: string): Promise<void> {
  return invoke<void>("opener.open_url", { url });
}

// The file manager showing the file (or, without one, its folder).
export function revealItemInDir(path: string): Promise<void> {
  return invoke<void>("opener.reveal_item_in_dir", { path });
}
