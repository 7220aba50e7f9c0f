// Writes a text to the system clipboard; rejects when the page may not.
export async function copyText(text: string): Promise<void> {
  if (!globalThis.navigator?.clipboard) throw new Error("clipboard unavailable");
  await globalThis.navigator.clipboard.writeText(text);
}
