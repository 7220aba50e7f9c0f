import { describe, expect, it } from "vitest";
import { vatFromTtc } from "../src/index";

// Every rate the shops' countries use (France, Belgium, Switzerland, Germany, Austria).
const RATES = [0, 2.1, 2.6, 3.8, 5.5, 6, 7, 8.1, 10, 12, 13, 19, 20, 21];

// Net = TTC × 1000 / (1000 + rate in tenths), rounded half away from zero, in
// plain integers with the remainder checked, so no float rounding can hide.
function exactNet(ttc: number, rateTenths: number): number {
  const num = Math.abs(ttc) * 1000;
  const den = 1000 + rateTenths;
  let q = Math.floor(num / den);
  let r = num - q * den;
  while (r < 0) {
    q -= 1;
    r += den;
  }
  while (r >= den) {
    q += 1;
    r -= den;
  }
  const net = 2 * r >= den ? q + 1 : q;
  return ttc < 0 ? -net : net;
}

function mismatches(amounts: Iterable<number>, rate: number): number[] {
  const tenths = Math.round(rate * 10);
  const wrong: number[] = [];
  for (const ttc of amounts) {
    const { htCents, vatCents } = vatFromTtc(ttc, rate, "EUR");
    if (htCents !== exactNet(ttc, tenths) || htCents + vatCents !== ttc) wrong.push(ttc);
  }
  return wrong.slice(0, 5);
}

function* range(from: number, to: number, step = 1): Generator<number> {
  for (let v = from; v <= to; v += step) yield v;
}

describe("vatFromTtc against the exact rule", () => {
  it("splits 5 009,95 € at 2,1 % into 4 906,90 and 103,05", () => {
    // 500995 / 1.021 = 490690.499 5…: a half that is not quite one.
    expect(vatFromTtc(500995, 2.1, "EUR")).toEqual({ htCents: 490690, vatCents: 10305, ttcCents: 500995 });
  });

  it.each(RATES)("agrees on every amount up to 3 000,00 € and a sweep up to 100 000,00 € at the rate %s", (rate) => {
    expect(mismatches(range(1, 300_000), rate)).toEqual([]);
    expect(mismatches(range(300_001, 10_000_000, 97), rate)).toEqual([]);
    expect(mismatches(range(-20_000, -1), rate)).toEqual([]);
  });

  it("rounds to whole units of a currency without decimals", () => {
    // 119 550 francs at 16 % is 103 060,34…, so 103 060 francs.
    expect(vatFromTtc(11955000, 16, "XPF").htCents).toBe(10306000);
    expect(vatFromTtc(11600, 16, "XPF")).toEqual({ htCents: 10000, vatCents: 1600, ttcCents: 11600 });
  });
});
