import { printableText } from "../text/printable";
import type { ReceiptContext, TrainingMarking } from "./context";
import type { Emphasis, ReceiptRow } from "./row";
import { centreText, labelAmountLine, repeatChar, wrapText } from "./text";

/** The two centred lines of a training band: the marking words, then who supervises. */
export function trainingBandLines(marking: TrainingMarking, columns: number): string[] {
  const texts = [marking.marking.join(" — "), marking.supervisorLine];
  return texts.flatMap((t) =>
    wrapText(printableText(t).replace(/—/g, "-"), columns).map((line) => centreText(line, columns)),
  );
}

/** Accumulates the rows of one receipt for one column count. */
export class ReceiptRowBuilder {
  readonly rows: ReceiptRow[] = [];

  constructor(
    readonly ctx: ReceiptContext,
    readonly columns: number,
  ) {}

  text(text: string, emphasis: Emphasis = "normal"): this {
    this.rows.push({ kind: "text", text, emphasis });
    return this;
  }

  blank(): this {
    this.rows.push({ kind: "blank" });
    return this;
  }

  centred(text: string): this {
    return this.text(centreText(text, this.columns));
  }

  pair(label: string, amount: string): this {
    return this.text(labelAmountLine(label, amount, this.columns));
  }

  thinRule(): this {
    return this.text(repeatChar("-", this.columns));
  }

  thickRule(): this {
    return this.text(repeatChar("=", this.columns));
  }

  trainingBand(): this {
    const training = this.ctx.training;
    if (!training) return this;
    this.thickRule();
    for (const line of trainingBandLines(training, this.columns)) this.text(line, "bold");
    return this.thickRule();
  }
}
