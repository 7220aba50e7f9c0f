// A drawn signature in the display's wire form, for tests that play the display.
const ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

function encodeNumber(n) {
  let out = "";
  do {
    const group = n & 31;
    n >>= 5;
    out += ALPHABET[group + (n > 0 ? 32 : 0)];
  } while (n > 0);
  return out;
}

const zigzag = (n) => (n >= 0 ? 2 * n : -2 * n - 1);

export function encodeStroke(points) {
  let out = encodeNumber(points[0][0]) + encodeNumber(points[0][1]);
  for (let i = 1; i < points.length; i++) {
    out += encodeNumber(zigzag(points[i][0] - points[i - 1][0])) + encodeNumber(zigzag(points[i][1] - points[i - 1][1]));
  }
  return out;
}

/** A wavy stroke of `count` points across the pad. */
export function wireSignature(count) {
  const points = Array.from({ length: count }, (_, i) => [100 + i * 40, 400 + (i % 2) * 120]);
  return { aspect: 3, strokes: [encodeStroke(points)] };
}
