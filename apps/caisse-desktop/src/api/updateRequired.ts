// The page-wide "this till is too old for the backend" flag. Once set it stays
// set until the page is reloaded (by the update that clears the cause).

type Listener = () => void;

let required = false;
const listeners = new Set<Listener>();

function call(listener: Listener): void {
  try {
    listener();
  } catch (e) {
    console.error("update required: a listener failed", e);
  }
}

export function markUpdateRequired(): void {
  if (required) return;
  required = true;
  for (const listener of [...listeners]) call(listener);
}

export function isUpdateRequired(): boolean {
  return required;
}

/** Adds a listener, called at once when the flag is already set; answers its remover. */
export function onUpdateRequired(listener: Listener): () => void {
  listeners.add(listener);
  if (required) call(listener);
  return () => {
    listeners.delete(listener);
  };
}
