import { codePointLength, dropCodePoints, takeCodePoints } from "../text/codepoints";

// Every width here is a count of code points.

/** The text cut to `width`, with an ellipsis in its last column when it had to be cut. */
export function fitText(text: string, width: number): string {
  if (codePointLength(text) <= width) return text;
  if (width < 2) return takeCodePoints(text, width);
  return takeCodePoints(text, width - 1) + "…";
}

export function padRight(text: string, width: number): string {
  const fitted = fitText(text, width);
  return fitted + " ".repeat(Math.max(0, width - codePointLength(fitted)));
}

/** Right-aligns the text; a longer text is kept whole, because amounts are never cut. */
export function padLeft(text: string, width: number): string {
  return " ".repeat(Math.max(0, width - codePointLength(text))) + text;
}

export function centreText(text: string, width: number): string {
  const fitted = fitText(text, width);
  return " ".repeat(Math.max(0, Math.floor((width - codePointLength(fitted)) / 2))) + fitted;
}

/** A label and an amount, the amount ending exactly at the width. */
export function labelAmountLine(label: string, amount: string, width: number): string {
  const room = width - codePointLength(amount) - 2;
  if (room <= 0) return amount;
  return padRight(label, room) + "  " + amount;
}

export function repeatChar(character: string, count: number): string {
  return character.repeat(Math.max(0, count));
}

/**
 * Word wrap at plain spaces only (no-break spaces keep amounts whole); a word
 * longer than the width is cut hard. Never returns an empty list.
 */
export function wrapText(text: string, width: number): string[] {
  if (width < 1) return [text];
  const lines: string[] = [];
  let current = "";
  for (const word of text.split(" ")) {
    const candidate = current === "" ? word : `${current} ${word}`;
    if (codePointLength(candidate) <= width) {
      current = candidate;
      continue;
    }
    if (current !== "") lines.push(current);
    current = word;
    while (codePointLength(current) > width) {
      lines.push(takeCodePoints(current, width));
      current = dropCodePoints(current, width);
    }
  }
  lines.push(current);
  return lines;
}

export function widestText(texts: readonly string[], minimum: number): number {
  return texts.reduce((widest, t) => Math.max(widest, codePointLength(t)), minimum);
}
