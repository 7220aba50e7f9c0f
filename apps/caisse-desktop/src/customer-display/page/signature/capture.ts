import { SIGNATURE_GRID_MAX, SIGNATURE_MAX_POINTS, SIGNATURE_MAX_STROKES, pointCount, type SignatureDrawing, type SignaturePoint } from "@pelzo/caisse-core";

// The pad's drawing as the customer makes it, on a 1024 by 1024 grid
// stretched over the pad whatever its shape.

export const EMPTY_DRAWING: SignatureDrawing = { aspect: 3, strokes: [] };

export function gridCoordinate(offset: number, size: number): number {
  if (!(size > 0)) return 0;
  return Math.min(SIGNATURE_GRID_MAX, Math.max(0, Math.round((offset / size) * SIGNATURE_GRID_MAX)));
}

export function gridPoint(x: number, y: number, width: number, height: number): SignaturePoint {
  return { x: gridCoordinate(x, width), y: gridCoordinate(y, height) };
}

// A new stroke, or null when the caps are reached.
export function beginStroke(drawing: SignatureDrawing, point: SignaturePoint, width: number, height: number): SignatureDrawing | null {
  const aspect = height > 0 ? width / height : drawing.aspect;
  if (drawing.strokes.length >= SIGNATURE_MAX_STROKES || pointCount(drawing) >= SIGNATURE_MAX_POINTS) return null;
  return { aspect, strokes: [...drawing.strokes, [point]] };
}

// Adds points to the last stroke: repeats are skipped, and nothing is added
// past the point cap.
export function extendStroke(drawing: SignatureDrawing, points: readonly SignaturePoint[]): SignatureDrawing {
  const strokes = drawing.strokes.slice();
  const last = strokes[strokes.length - 1];
  if (!last) return drawing;
  const stroke = last.slice();
  let total = pointCount(drawing);
  for (const p of points) {
    if (total >= SIGNATURE_MAX_POINTS) break;
    const prev = stroke[stroke.length - 1]!;
    if (prev.x === p.x && prev.y === p.y) continue;
    stroke.push(p);
    total++;
  }
  if (stroke.length === last.length) return drawing;
  strokes[strokes.length - 1] = stroke;
  return { ...drawing, strokes };
}

export function clearDrawing(drawing: SignatureDrawing): SignatureDrawing {
  return { aspect: drawing.aspect, strokes: [] };
}
