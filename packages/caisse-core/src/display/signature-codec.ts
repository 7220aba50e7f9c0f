// A drawn signature on the wire: each stroke a short text of zig-zag deltas in
// 5-bit groups, so a full pad fits well inside an upstream message.

export interface SignaturePoint {
  x: number;
  y: number;
}

export interface SignatureDrawing {
  aspect: number;
  strokes: SignaturePoint[][];
}

export interface WireSignature {
  aspect: number;
  strokes: string[];
}

export const SIGNATURE_GRID_MAX = 1023;
export const SIGNATURE_MAX_STROKES = 200;
export const SIGNATURE_MAX_POINTS = 1500;
export const SIGNATURE_MIN_ASPECT = 0.25;
export const SIGNATURE_MAX_ASPECT = 8;
export const SIGNATURE_INK_POINTS = 12;

export const SIGNATURE_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const MAX_CHARS_PER_NUMBER = 3;
const CONTINUE = 32;

export type SignatureCodecError =
  | "bad-shape"
  | "bad-aspect"
  | "too-many-strokes"
  | "no-strokes"
  | "too-many-points"
  | "bad-character"
  | "number-too-long"
  | "number-cut"
  | "empty-stroke"
  | "odd-count"
  | "out-of-grid";

export type SignatureDecodeResult = { ok: true; drawing: SignatureDrawing } | { ok: false; error: SignatureCodecError };

const zigzag = (n: number): number => (n >= 0 ? 2 * n : -2 * n - 1);
const unzigzag = (u: number): number => (u % 2 === 0 ? u / 2 : -(u + 1) / 2);

function encodeNumber(u: number): string {
  let out = "";
  let rest = u;
  do {
    const group = rest & 31;
    rest = Math.floor(rest / 32);
    out += SIGNATURE_ALPHABET[group + (rest > 0 ? CONTINUE : 0)];
  } while (rest > 0);
  return out;
}

export function hasInk(drawing: SignatureDrawing): boolean {
  return pointCount(drawing) >= SIGNATURE_INK_POINTS;
}

export function pointCount(drawing: SignatureDrawing): number {
  return drawing.strokes.reduce((sum, s) => sum + s.length, 0);
}

const onGrid = (n: number): boolean => Number.isInteger(n) && n >= 0 && n <= SIGNATURE_GRID_MAX;
const aspectOk = (a: unknown): a is number =>
  typeof a === "number" && Number.isFinite(a) && a >= SIGNATURE_MIN_ASPECT && a <= SIGNATURE_MAX_ASPECT;

export function encodeStroke(points: readonly SignaturePoint[]): string {
  let out = "";
  let prev: SignaturePoint | null = null;
  for (const p of points) {
    if (!onGrid(p.x) || !onGrid(p.y)) throw new RangeError("signature point off the grid");
    out += prev === null ? encodeNumber(p.x) + encodeNumber(p.y) : encodeNumber(zigzag(p.x - prev.x)) + encodeNumber(zigzag(p.y - prev.y));
    prev = p;
  }
  return out;
}

// Throws on a drawing that breaks a bound: the pad never produces one.
export function encodeSignature(drawing: SignatureDrawing): WireSignature {
  if (!aspectOk(drawing.aspect)) throw new RangeError("signature aspect out of range");
  const strokes = drawing.strokes.filter((s) => s.length > 0);
  if (strokes.length < 1 || strokes.length > SIGNATURE_MAX_STROKES) throw new RangeError("signature stroke count out of range");
  if (strokes.reduce((n, s) => n + s.length, 0) > SIGNATURE_MAX_POINTS) throw new RangeError("signature has too many points");
  return { aspect: drawing.aspect, strokes: strokes.map(encodeStroke) };
}

type StrokeResult = { ok: true; points: SignaturePoint[] } | { ok: false; error: SignatureCodecError };

export function decodeStroke(text: string): StrokeResult {
  const numbers: number[] = [];
  let value = 0;
  let scale = 1;
  let chars = 0;
  for (const ch of text) {
    const index = SIGNATURE_ALPHABET.indexOf(ch);
    if (index < 0 || ch.length !== 1) return { ok: false, error: "bad-character" };
    chars++;
    if (chars > MAX_CHARS_PER_NUMBER) return { ok: false, error: "number-too-long" };
    value += (index & 31) * scale;
    scale *= 32;
    if (index < CONTINUE) {
      numbers.push(value);
      value = 0;
      scale = 1;
      chars = 0;
    }
  }
  if (chars > 0) return { ok: false, error: "number-cut" };
  if (numbers.length === 0) return { ok: false, error: "empty-stroke" };
  if (numbers.length % 2 !== 0) return { ok: false, error: "odd-count" };
  const points: SignaturePoint[] = [];
  let x = 0;
  let y = 0;
  for (let i = 0; i < numbers.length; i += 2) {
    if (i === 0) {
      x = numbers[0]!;
      y = numbers[1]!;
    } else {
      x += unzigzag(numbers[i]!);
      y += unzigzag(numbers[i + 1]!);
    }
    if (!onGrid(x) || !onGrid(y)) return { ok: false, error: "out-of-grid" };
    points.push({ x, y });
  }
  return { ok: true, points };
}

// Refuses the whole drawing on the first broken rule.
export function decodeSignature(value: unknown): SignatureDecodeResult {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return { ok: false, error: "bad-shape" };
  const { aspect, strokes } = value as Record<string, unknown>;
  if (!aspectOk(aspect)) return { ok: false, error: "bad-aspect" };
  if (!Array.isArray(strokes)) return { ok: false, error: "bad-shape" };
  if (strokes.length === 0) return { ok: false, error: "no-strokes" };
  if (strokes.length > SIGNATURE_MAX_STROKES) return { ok: false, error: "too-many-strokes" };
  const decoded: SignaturePoint[][] = [];
  let total = 0;
  for (const s of strokes) {
    if (typeof s !== "string") return { ok: false, error: "bad-shape" };
    const r = decodeStroke(s);
    if (!r.ok) return r;
    total += r.points.length;
    if (total > SIGNATURE_MAX_POINTS) return { ok: false, error: "too-many-points" };
    decoded.push(r.points);
  }
  return { ok: true, drawing: { aspect, strokes: decoded } };
}
