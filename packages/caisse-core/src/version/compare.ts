interface ParsedVersion {
  numbers: [number, number, number];
  suffix: number | null;
}

function parse(version: string): ParsedVersion {
  const dash = version.indexOf("-");
  const core = dash < 0 ? version : version.slice(0, dash);
  const parts = core.split(".");
  const num = (i: number): number => {
    const n = Number.parseInt(parts[i] ?? "", 10);
    return Number.isFinite(n) ? n : 0;
  };
  let suffix: number | null = null;
  if (dash >= 0) {
    const rest = version.slice(dash + 1);
    suffix = /^\d+$/.test(rest) ? Number(rest) : 0;
  }
  return { numbers: [num(0), num(1), num(2)], suffix };
}

/** Orders versions "major.minor.patch[-n]"; a pre-release sorts before its release. */
export function compareVersions(a: string, b: string): number {
  const pa = parse(a);
  const pb = parse(b);
  for (let i = 0; i < 3; i += 1) {
    const d = (pa.numbers[i] as number) - (pb.numbers[i] as number);
    if (d !== 0) return d;
  }
  if (pa.suffix === null && pb.suffix === null) return 0;
  if (pa.suffix === null) return 1;
  if (pb.suffix === null) return -1;
  return pa.suffix - pb.suffix;
}
