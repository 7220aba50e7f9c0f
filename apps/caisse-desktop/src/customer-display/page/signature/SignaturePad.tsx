import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { SignatureDrawing } from "@pelzo/caisse-core";
import { beginStroke, extendStroke, gridPoint } from "./capture";
import { layoutTypedName } from "./typed";

export interface SignaturePadProps {
  mode: "drawn" | "typed";
  drawing: SignatureDrawing;
  typedName: string;
  typedReady: boolean;
  disabled: boolean;
  label: string;
  emptyHint: string;
  onStrokeStart(): void;
  onChange(drawing: SignatureDrawing): void;
}

function paint(canvas: HTMLCanvasElement, props: Pick<SignaturePadProps, "mode" | "typedName" | "typedReady">, drawing: SignatureDrawing) {
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  const ratio = globalThis.devicePixelRatio || 1;
  const w = canvas.clientWidth;
  const h = canvas.clientHeight;
  if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
  }
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, w, h);
  const ink = getComputedStyle(canvas).color || "#001b1c";
  if (props.mode === "typed") {
    if (!props.typedReady) return;
    const layout = layoutTypedName(ctx, props.typedName, w, h);
    ctx.font = layout.font;
    ctx.fillStyle = ink;
    ctx.textAlign = "center";
    ctx.textBaseline = "alphabetic";
    ctx.fillText(props.typedName, layout.x, layout.baseline);
    return;
  }
  // The guide line the customer signs on.
  ctx.save();
  ctx.strokeStyle = "rgba(0,27,28,0.32)";
  ctx.lineWidth = 1;
  ctx.setLineDash([6, 6]);
  ctx.beginPath();
  ctx.moveTo(w * 0.06, h * 0.74);
  ctx.lineTo(w * 0.94, h * 0.74);
  ctx.stroke();
  ctx.restore();
  ctx.strokeStyle = ink;
  ctx.fillStyle = ink;
  ctx.lineWidth = 2.5;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  for (const stroke of drawing.strokes) {
    const pts = stroke.map((p) => [(p.x / 1023) * w, (p.y / 1023) * h] as const);
    if (pts.length === 1) {
      ctx.beginPath();
      ctx.arc(pts[0]![0], pts[0]![1], 1.25, 0, Math.PI * 2);
      ctx.fill();
      continue;
    }
    ctx.beginPath();
    pts.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
    ctx.stroke();
  }
}

export function SignaturePad(props: SignaturePadProps) {
  const { mode, drawing, disabled, label, emptyHint, onStrokeStart, onChange } = props;
  const canvas = useRef<HTMLCanvasElement>(null);
  const live = useRef(drawing);
  const pointer = useRef<number | null>(null);
  const [inStroke, setInStroke] = useState(false);
  const propsRef = useRef(props);
  propsRef.current = props;

  const redraw = useCallback(() => {
    if (canvas.current) paint(canvas.current, propsRef.current, live.current);
  }, []);

  // The screen's drawing wins between strokes (a clear, a new request).
  useLayoutEffect(() => {
    if (pointer.current === null) live.current = drawing;
    redraw();
  }, [redraw, drawing, mode, props.typedName, props.typedReady]);
  useEffect(() => {
    const el = canvas.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(redraw);
    ro.observe(el);
    return () => ro.disconnect();
  }, [redraw]);

  const at = (e: { clientX: number; clientY: number }) => {
    const rect = canvas.current!.getBoundingClientRect();
    return gridPoint(e.clientX - rect.left, e.clientY - rect.top, rect.width, rect.height);
  };

  const onPointerDown = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (mode !== "drawn" || disabled || pointer.current !== null) return;
    if (e.pointerType === "mouse" && e.button !== 0) return;
    const rect = canvas.current!.getBoundingClientRect();
    const next = beginStroke(live.current, at(e), rect.width, rect.height);
    if (!next) return;
    e.preventDefault();
    canvas.current!.setPointerCapture?.(e.pointerId);
    pointer.current = e.pointerId;
    live.current = next;
    setInStroke(true);
    onStrokeStart();
    redraw();
  };
  const onPointerMove = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (pointer.current !== e.pointerId) return;
    const native = e.nativeEvent;
    const events = typeof native.getCoalescedEvents === "function" ? native.getCoalescedEvents() : [];
    const points = (events.length > 0 ? events : [native]).map(at);
    const next = extendStroke(live.current, points);
    if (next !== live.current) {
      live.current = next;
      redraw();
    }
  };
  const onPointerEnd = (e: React.PointerEvent<HTMLCanvasElement>) => {
    if (pointer.current !== e.pointerId) return;
    pointer.current = null;
    setInStroke(false);
    const d = live.current;
    onChange({ aspect: d.aspect, strokes: d.strokes.map((s) => s.slice()) });
  };

  const empty = drawing.strokes.length === 0 && !inStroke;
  return (
    <div className="pz-cd-pad" style={{ aspectRatio: String(drawing.aspect) }}>
      <canvas
        ref={canvas}
        className="pz-cd-pad-canvas"
        data-testid="signature-pad"
        data-mode={mode}
        role="img"
        aria-label={label}
        style={{ touchAction: "none" }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
      />
      {mode === "drawn" && empty && (
        <div className="pz-cd-pad-hint" aria-hidden="true">
          {emptyHint}
        </div>
      )}
    </div>
  );
}
