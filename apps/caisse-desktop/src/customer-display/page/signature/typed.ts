// A typed signature: the signer's name in a handwriting face.

export const SIGNATURE_FONT = "Dancing Script";
export const SIGNATURE_FONT_WEIGHT = 500;

export function normaliseTypedName(name: string): string {
  return name.normalize("NFC").replace(/\s+/g, " ").trim();
}

const DRAWABLE: [number, number][] = [
  [32, 126],
  [160, 382],
  [536, 539],
  [700, 700],
  [7838, 7838],
  [8217, 8217],
];

// Only what the face's latin files can draw.
export function canTypeName(name: string): boolean {
  const text = normaliseTypedName(name);
  if (text === "") return false;
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (!DRAWABLE.some(([lo, hi]) => cp >= lo && cp <= hi)) return false;
  }
  return true;
}

export function signatureFont(sizePx: number): string {
  return `${SIGNATURE_FONT_WEIGHT} ${sizePx}px "${SIGNATURE_FONT}"`;
}

// Loads the face for exactly these characters; false when it cannot be had.
export async function loadSignatureFont(name: string, fonts: FontFaceSet | undefined = globalThis.document?.fonts): Promise<boolean> {
  if (!fonts) return false;
  try {
    const faces = await fonts.load(signatureFont(40), normaliseTypedName(name));
    return faces.length > 0;
  } catch {
    return false;
  }
}

interface Measurer {
  font: string;
  measureText(text: string): { width: number; actualBoundingBoxAscent?: number; actualBoundingBoxDescent?: number };
}

export interface TypedLayout {
  font: string;
  size: number;
  x: number;
  baseline: number;
}

// Centred between margins of 6 % of the width; the size starts at 60 % of
// the height and shrinks until the name fits.
export function layoutTypedName(ctx: Measurer, text: string, width: number, height: number): TypedLayout {
  const margin = Math.max(8, width * 0.06);
  const room = Math.max(1, width - 2 * margin);
  let size = Math.max(8, height * 0.6);
  ctx.font = signatureFont(size);
  let m = ctx.measureText(text);
  if (m.width > room) {
    size = Math.max(6, (size * room) / m.width);
    ctx.font = signatureFont(size);
    m = ctx.measureText(text);
  }
  const ascent = m.actualBoundingBoxAscent ?? size * 0.7;
  const descent = m.actualBoundingBoxDescent ?? size * 0.2;
  return { font: signatureFont(size), size, x: width / 2, baseline: height / 2 + (ascent - descent) / 2 };
}
