// Single-byte text in the layout of code page 858 (code page 850 with the euro
// sign at 0xD5), the table receipt printers select for Western European text.

// The upper half, bytes 0x80 to 0xFF in order.
const CP858_UPPER =
  "ÇüéâäàåçêëèïîìÄÅ" +
  "ÉæÆôöòûùÿÖÜø£Ø×ƒ" +
  "áíóúñÑªº¿®¬½¼¡«»" +
  "░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐" +
  "└┴┬├─┼ãÃ╚╔╩╦╠═╬¤" +
  "ðÐÊËÈ€ÍÎÏ┘┌█▄¦Ì▀" +
  "ÓßÔÒõÕµþÞÚÛÙýÝ¯´" +
  "\u00AD±‗¾¶§÷¸°¨·¹³²■\u00A0";

const CP858_BYTES: ReadonlyMap<number, number> = new Map(
  Array.from(CP858_UPPER, (ch, i) => [ch.codePointAt(0) as number, 0x80 + i]),
);

// Characters printed as a look-alike rather than their code page byte or "?".
// Consulted first, so the no-break space (0xFF) always prints as a space.
const SUBSTITUTES: ReadonlyMap<string, string> = new Map([
  ["\u00A0", " "],
  ["\u202F", " "],
  ["\u2009", " "],
  ["…", "."],
  ["’", "'"],
  ["‘", "'"],
  ["“", '"'],
  ["”", '"'],
  ["–", "-"],
  ["—", "-"],
  ["−", "-"],
  ["œ", "oe"],
  ["Œ", "OE"],
  ["ł", "l"],
  ["Ł", "L"],
  ["đ", "d"],
  ["Đ", "D"],
  ["ı", "i"],
]);

const QUESTION_MARK = 0x3f;
const COMBINING_MARK = /\p{M}/gu;

function encodeCharacter(ch: string, out: number[]): void {
  const cp = ch.codePointAt(0) as number;
  if (cp >= 0x20 && cp <= 0x7e) {
    out.push(cp);
    return;
  }
  const substitute = SUBSTITUTES.get(ch);
  if (substitute !== undefined) {
    for (const s of substitute) encodeCharacter(s, out);
    return;
  }
  const byte = CP858_BYTES.get(cp);
  if (byte !== undefined) {
    out.push(byte);
    return;
  }
  // Letters with accents the table lacks print as their base letter.
  const base = ch.normalize("NFD").replace(COMBINING_MARK, "");
  if (base !== "" && base !== ch) {
    for (const b of base) encodeCharacter(b, out);
    return;
  }
  out.push(QUESTION_MARK);
}

/** The printer bytes of a text: one or more bytes per code point, "?" for what cannot be shown. */
export function encodePrinterText(text: string): number[] {
  const out: number[] = [];
  for (const ch of text) encodeCharacter(ch, out);
  return out;
}
