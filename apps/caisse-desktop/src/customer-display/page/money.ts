import type { DisplayMoney } from "@pelzo/caisse-core";
import { formatMoney, setActiveCurrency, setMoneyLocale } from "../../money";

// The snapshot's money is the page's formatting context, so amounts read
// exactly as on the till.
export function applyMoney(money: DisplayMoney): void {
  setActiveCurrency(money.currency);
  setMoneyLocale({ locale: money.locale, legalCountryCode: money.legalCountryCode });
}

export const amount = (cents: number): string => formatMoney(cents);
export const minus = (cents: number): string => `−${formatMoney(Math.abs(cents))}`;

// Long amounts get a smaller figure so they stay on one line.
export function figureSize(text: string, max = 104): number {
  const n = [...text].length;
  const size = n <= 11 ? 104 : n <= 13 ? 80 : 64;
  return Math.min(size, max);
}
