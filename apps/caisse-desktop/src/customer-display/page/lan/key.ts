// Where a tablet keeps the till's display key. Storage may be refused (private
// browsing, a full disk): the memory copy then keeps it for the page's life.

export const DISPLAY_KEY_STORAGE = "pelzo.display.key";

const KEY_SHAPE = /^[A-Za-z0-9_-]{32,128}$/;

export function isDisplayKey(value: unknown): value is string {
  return typeof value === "string" && KEY_SHAPE.test(value);
}

let memory: string | null = null;

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function storedDisplayKey(): string | null {
  try {
    const stored = storage()?.getItem(DISPLAY_KEY_STORAGE) ?? null;
    if (isDisplayKey(stored)) return stored;
  } catch {
    /* unreadable storage: fall back to memory */
  }
  return memory;
}

export function storeDisplayKey(key: string): void {
  memory = key;
  try {
    storage()?.setItem(DISPLAY_KEY_STORAGE, key);
  } catch {
    /* the memory copy serves */
  }
}

export function forgetDisplayKey(): void {
  memory = null;
  try {
    storage()?.removeItem(DISPLAY_KEY_STORAGE);
  } catch {
    /* nothing more to do */
  }
}

// The key from the address's fragment (the QR link ends with "#k=<key>"),
// else the stored one. The fragment leaves the address bar and the history
// either way, so the key is not left on screen.
export function readDisplayKey(location: Pick<Location, "hash" | "pathname"> = window.location): string | null {
  if (!location.hash) return storedDisplayKey();
  const fromFragment = new URLSearchParams(location.hash.slice(1)).get("k");
  const valid = isDisplayKey(fromFragment) ? fromFragment : null;
  if (valid) storeDisplayKey(valid);
  try {
    window.history.replaceState(window.history.state, "", location.pathname);
  } catch {
    /* an address that cannot be rewritten keeps its fragment */
  }
  return valid ?? storedDisplayKey();
}

// A link opened on a tablet already showing this page changes only the
// fragment: the same link, so the same handling, whenever it comes.
export function onDisplayKeyLink(listener: (key: string | null) => void): () => void {
  const onHashChange = () => {
    if (window.location.hash) listener(readDisplayKey());
  };
  window.addEventListener("hashchange", onHashChange);
  // One that came between the first render and this listener.
  onHashChange();
  return () => window.removeEventListener("hashchange", onHashChange);
}

export function resetDisplayKeyForTest(): void {
  memory = null;
}
