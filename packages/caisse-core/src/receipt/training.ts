import type { ReceiptContext, TrainingMarking } from "./context";
import { TRAINING_LABELS } from "./labels";

const TRAINING_PREFIX = "ENT-";

/** The marking printed on every receipt of a training session. */
export function trainingMarking(ctx: ReceiptContext, supervisorName: string | null | undefined): TrainingMarking {
  const rule = ctx.pack.training;
  const marking = rule.mode === "allowed" && rule.marking.length > 0 ? [...rule.marking] : ["SIMULATION"];
  const name = typeof supervisorName === "string" ? supervisorName.trim() : "";
  const labels = TRAINING_LABELS[ctx.locale];
  return { marking, supervisorLine: name !== "" ? labels.supervisedBy(name) : labels.unsupervised };
}

/** A document number as printed: training documents carry the prefix "ENT-", once. */
export function printedNumber(ctx: ReceiptContext, documentNumber: string): string {
  if (!ctx.training || documentNumber.startsWith(TRAINING_PREFIX)) return documentNumber;
  return TRAINING_PREFIX + documentNumber;
}
