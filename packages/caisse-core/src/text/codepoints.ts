// Receipt widths are counted in Unicode code points, never in UTF-16 units,
// so that a character outside the Basic Multilingual Plane takes one column.

export function codePointLength(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    // A high surrogate followed by a low one is a single code point.
    if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) i += 1;
    }
    n += 1;
  }
  return n;
}

/** The first `count` code points of the text. */
export function takeCodePoints(text: string, count: number): string {
  if (count <= 0) return "";
  let out = "";
  let n = 0;
  for (const ch of text) {
    if (n >= count) break;
    out += ch;
    n += 1;
  }
  return out;
}

/** The text without its first `count` code points. */
export function dropCodePoints(text: string, count: number): string {
  if (count <= 0) return text;
  let n = 0;
  let offset = 0;
  for (const ch of text) {
    if (n >= count) break;
    offset += ch.length;
    n += 1;
  }
  return text.slice(offset);
}
