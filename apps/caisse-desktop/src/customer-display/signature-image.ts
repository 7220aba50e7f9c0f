import { SIGNATURE_GRID_MAX, type SignatureDrawing } from "@pelzo/caisse-core";
import { layoutTypedName, loadSignatureFont, normaliseTypedName } from "./page/signature/typed";

// The till's image of a customer's signature: a small PNG on white, made
// again at half the scale until it fits what the documents can hold.

export const SIGNATURE_IMAGE_WIDTH = 720;
export const SIGNATURE_IMAGE_HEIGHT = 240;
export const SIGNATURE_IMAGE_MAX_BYTES = 49152;
const MIN_SCALE = 0.25;
const INK = "#001b1c";

export type SignatureImageError = "SIGNATURE_FONT_FAILED" | "SIGNATURE_IMAGE_TOO_LARGE" | "SIGNATURE_IMAGE_FAILED";
export type SignatureImageSource = { method: "drawn"; drawing: SignatureDrawing } | { method: "typed"; name: string };
export type SignatureImageResult = { ok: true; base64: string; width: number; height: number } | { ok: false; error: SignatureImageError };

type Context = Pick<
  CanvasRenderingContext2D,
  "fillStyle" | "strokeStyle" | "lineWidth" | "lineCap" | "lineJoin" | "font" | "textAlign" | "textBaseline" | "fillRect" | "beginPath" | "moveTo" | "lineTo" | "stroke" | "arc" | "fill" | "fillText" | "measureText"
>;

export interface ImageCanvas {
  getContext(kind: "2d"): Context | null;
  encodePng(): Promise<Uint8Array>;
}

export interface SignatureImageDeps {
  createCanvas(width: number, height: number): ImageCanvas;
  loadFont(name: string): Promise<boolean>;
}

function browserCanvas(width: number, height: number): ImageCanvas {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return {
    getContext: (kind) => canvas.getContext(kind),
    encodePng: () =>
      new Promise((resolve, reject) =>
        canvas.toBlob((blob) => (blob ? blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject) : reject(new Error("no PNG"))), "image/png"),
      ),
  };
}

const BROWSER: SignatureImageDeps = { createCanvas: browserCanvas, loadFont: (name) => loadSignatureFont(name) };

// Places the drawing's points, stretched back to the pad's aspect, in the
// largest box that fits inside the margins, centred.
export function drawSignature(ctx: Context, drawing: SignatureDrawing, width: number, height: number, scale: number): void {
  const pts = drawing.strokes.map((s) => s.map((p) => ({ x: (p.x / SIGNATURE_GRID_MAX) * drawing.aspect, y: p.y / SIGNATURE_GRID_MAX })));
  const all = pts.flat();
  if (all.length === 0) return;
  const minX = Math.min(...all.map((p) => p.x));
  const minY = Math.min(...all.map((p) => p.y));
  const boxW = Math.max(0.001, Math.max(...all.map((p) => p.x)) - minX);
  const boxH = Math.max(0.001, Math.max(...all.map((p) => p.y)) - minY);
  const margin = 12 * scale;
  const factor = Math.min((width - 2 * margin) / boxW, (height - 2 * margin) / boxH);
  const offX = (width - boxW * factor) / 2 - minX * factor;
  const offY = (height - boxH * factor) / 2 - minY * factor;
  const line = Math.max(2, 3 * scale);
  ctx.strokeStyle = INK;
  ctx.fillStyle = INK;
  ctx.lineWidth = line;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  for (const stroke of pts) {
    const at = stroke.map((p) => [offX + p.x * factor, offY + p.y * factor] as const);
    ctx.beginPath();
    if (at.length === 1) {
      ctx.arc(at[0]![0], at[0]![1], line / 2, 0, Math.PI * 2);
      ctx.fill();
      continue;
    }
    at.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
    ctx.stroke();
  }
}

function base64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function signatureImage(source: SignatureImageSource, deps: SignatureImageDeps = BROWSER): Promise<SignatureImageResult> {
  const name = source.method === "typed" ? normaliseTypedName(source.name) : "";
  if (source.method === "typed" && !(await deps.loadFont(name).catch(() => false))) return { ok: false, error: "SIGNATURE_FONT_FAILED" };
  for (let scale = 1; ; scale /= 2) {
    const width = Math.round(SIGNATURE_IMAGE_WIDTH * scale);
    const height = Math.round(SIGNATURE_IMAGE_HEIGHT * scale);
    let bytes: Uint8Array;
    try {
      const canvas = deps.createCanvas(width, height);
      const ctx = canvas.getContext("2d");
      if (!ctx) return { ok: false, error: "SIGNATURE_IMAGE_FAILED" };
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, width, height);
      if (source.method === "drawn") drawSignature(ctx, source.drawing, width, height, scale);
      else {
        const layout = layoutTypedName(ctx, name, width, height);
        ctx.font = layout.font;
        ctx.fillStyle = INK;
        ctx.textAlign = "center";
        ctx.textBaseline = "alphabetic";
        ctx.fillText(name, layout.x, layout.baseline);
      }
      bytes = await canvas.encodePng();
    } catch {
      return { ok: false, error: "SIGNATURE_IMAGE_FAILED" };
    }
    if (bytes.length <= SIGNATURE_IMAGE_MAX_BYTES) return { ok: true, base64: base64(bytes), width, height };
    if (scale <= MIN_SCALE) return { ok: false, error: "SIGNATURE_IMAGE_TOO_LARGE" };
  }
}
