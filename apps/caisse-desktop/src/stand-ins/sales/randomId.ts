// Identifiers of the display flows: a prefix and a random UUID. A tablet's
// insecure page has no randomUUID, the till's always does; the fallback
// keeps tests in plain browsers going.
export function randomId(prefix: string): string {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === "function") return `${prefix}${c.randomUUID()}`;
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6]! & 0x0f) | 0x40;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
  return `${prefix}${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}
