import { describe, expect, it } from "vitest";
import { signatureImage, type ImageCanvas, type SignatureImageDeps } from "./signature-image";

// A canvas that records what is drawn and answers PNGs of chosen sizes.
function fakeDeps(sizes: (width: number) => number, font = true) {
  const made: { width: number; height: number; calls: unknown[][]; props: Record<string, unknown> }[] = [];
  const deps: SignatureImageDeps = {
    loadFont: async () => font,
    createCanvas(width, height) {
      const rec = { width, height, calls: [] as unknown[][], props: {} as Record<string, unknown> };
      made.push(rec);
      const ctx = new Proxy({} as Record<string, unknown>, {
        get: (_t, key: string) =>
          key in rec.props ? rec.props[key] : key === "measureText" ? (s: string) => ({ width: s.length * 10 }) : (...args: unknown[]) => rec.calls.push([key, ...args]),
        set: (_t, key: string, value) => ((rec.props[key] = value), true),
      });
      const canvas: ImageCanvas = { getContext: () => ctx as never, encodePng: async () => new Uint8Array(sizes(width)) };
      return canvas;
    },
  };
  return { deps, made };
}

const drawing = { aspect: 3, strokes: [[{ x: 0, y: 0 }, { x: 1023, y: 1023 }]] };

describe("signature image", () => {
  it("fits the drawing inside the margins at scale 1", async () => {
    const { deps, made } = fakeDeps(() => 1000);
    const r = await signatureImage({ method: "drawn", drawing }, deps);
    expect(r).toMatchObject({ ok: true, width: 720, height: 240 });
    const moves = made[0]!.calls.filter((c) => c[0] === "moveTo" || c[0] === "lineTo").map((c) => c.slice(1));
    // The box is 3 by 1: height bounds it, 216 px tall, centred across.
    expect(moves).toEqual([[36, 12], [684, 228]]);
    expect(made[0]!.props.lineWidth).toBe(3);
  });

  it("halves the scale until the PNG fits, and fails past a quarter", async () => {
    const halving = fakeDeps((w) => (w > 180 ? 60000 : 100));
    expect(await signatureImage({ method: "drawn", drawing }, halving.deps)).toMatchObject({ ok: true, width: 180, height: 60 });
    expect(halving.made.map((m) => m.width)).toEqual([720, 360, 180]);
    expect(halving.made[2]!.props.lineWidth).toBe(2);
    const never = fakeDeps(() => 49153);
    expect(await signatureImage({ method: "drawn", drawing }, never.deps)).toEqual({ ok: false, error: "SIGNATURE_IMAGE_TOO_LARGE" });
    expect(never.made).toHaveLength(3);
    expect((await signatureImage({ method: "drawn", drawing }, fakeDeps(() => 49152).deps)).ok).toBe(true);
  });

  it("answers its three errors", async () => {
    expect(await signatureImage({ method: "typed", name: "Ann" }, fakeDeps(() => 10, false).deps)).toEqual({ ok: false, error: "SIGNATURE_FONT_FAILED" });
    const broken = fakeDeps(() => 10);
    broken.deps.createCanvas = () => ({ getContext: () => null, encodePng: async () => new Uint8Array() });
    expect(await signatureImage({ method: "drawn", drawing }, broken.deps)).toEqual({ ok: false, error: "SIGNATURE_IMAGE_FAILED" });
    const failing = fakeDeps(() => 10);
    const create = failing.deps.createCanvas;
    failing.deps.createCanvas = (w, h) => ({ ...create(w, h), encodePng: () => Promise.reject(new Error("tainted")) });
    expect(await signatureImage({ method: "drawn", drawing }, failing.deps)).toEqual({ ok: false, error: "SIGNATURE_IMAGE_FAILED" });
  });

  it("hands over base64 of the bytes and draws a typed name centred", async () => {
    const { deps, made } = fakeDeps(() => 3);
    const r = await signatureImage({ method: "typed", name: "  Ann  Lee " }, deps);
    expect(r).toEqual({ ok: true, base64: "AAAA", width: 720, height: 240 });
    expect(made[0]!.calls.find((c) => c[0] === "fillText")?.slice(0, 3)).toEqual(["fillText", "Ann Lee", 360]);
  });
});
