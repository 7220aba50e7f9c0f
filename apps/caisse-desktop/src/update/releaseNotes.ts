// The small text format of release notes and the one-screen digest built from
// several releases. Pure functions: the screens only render what comes out.

export interface ReleaseHistoryEntry {
  version: string;
  date: string;
  notes: string;
  details?: string;
}

export type NoteLine =
  | { kind: "spacer" }
  | { kind: "item"; text: string; item: ParsedNoteItem | null }
  | { kind: "heading"; text: string };

export interface ParsedNoteItem {
  // The bullet, the emoji and the spaces, as written.
  head: string;
  emoji: string | null;
  title: string;
  rest: string;
}

export interface DigestItem {
  emoji: string | null;
  title: string;
  explanation: string;
  tag: string | null;
  version: string;
  label: string;
}

export type DigestChip =
  | { kind: "version"; version: string; label: string; target: boolean }
  | { kind: "count"; count: number };

export interface ReleaseDigest {
  features: DigestItem[];
  also: DigestItem[];
  chips: DigestChip[];
  highlighted: string[];
  fullLabels: boolean;
}

const BULLET = "•";
const SEPARATOR = " : ";
const PICTO = "\\p{Extended_Pictographic}";
// A flag (two regional indicators), a keycap, or a pictograph with its
// variation selectors and zero-width-joiner sequences; then its spaces.
const LEADING_EMOJI = new RegExp(
  `^(?:[\\u{1F1E6}-\\u{1F1FF}]{2}|[0-9#*]\\uFE0F?\\u20E3|${PICTO}(?:\\uFE0F|\\u200D${PICTO})*\\uFE0F?)`,
  "u",
);
// " — à partir de…" / " — droit …" at the end of an explanation.
const TAG_CLAUSE = /\s+—\s+((?:à|droit)\s[^—]*?)\.?$/iu;

export function classifyNoteLine(line: string): NoteLine {
  const text = line.trim();
  if (text === "") return { kind: "spacer" };
  if (text.startsWith(BULLET)) return { kind: "item", text, item: parseReleaseNoteLine(text) };
  return { kind: "heading", text };
}

export function parseReleaseNoteLine(line: string): ParsedNoteItem | null {
  const text = line.trim();
  if (!text.startsWith(BULLET)) return null;
  const afterBullet = text.slice(BULLET.length).replace(/^\s+/u, "");
  let emoji: string | null = null;
  let body = afterBullet;
  const match = LEADING_EMOJI.exec(afterBullet);
  if (match) {
    emoji = match[0];
    body = afterBullet.slice(match[0].length).replace(/^\s+/u, "");
  }
  const at = body.indexOf(SEPARATOR);
  if (at <= 0) return null;
  return {
    head: text.slice(0, text.length - body.length),
    emoji,
    title: body.slice(0, at),
    rest: body.slice(at + SEPARATOR.length),
  };
}

export function shortVersionLabel(version: string): string {
  return version.replace(/-\d+$/, "").replace(/\.0$/, "");
}

function firstCapital(text: string): string {
  const [first, ...rest] = Array.from(text);
  return first === undefined ? "" : first.toUpperCase() + rest.join("");
}

function splitTag(explanation: string): { explanation: string; tag: string | null } {
  const text = explanation.trim();
  const match = TAG_CLAUSE.exec(text);
  if (!match || match[1] === undefined) return { explanation: firstCapital(text), tag: null };
  const cut = text.slice(0, match.index).replace(/[\s,;]+$/u, "");
  return { explanation: `${firstCapital(cut)}.`, tag: firstCapital(match[1].trim()) };
}

function noteLines(notes: string): string[] {
  return notes
    .split("\n")
    .map((l) => l.trim())
    .filter((l) => l !== "");
}

function labelsFor(entries: readonly ReleaseHistoryEntry[], currentVersion: string) {
  const versions = [...entries.map((e) => e.version), currentVersion];
  const shorts = versions.map(shortVersionLabel);
  const fullLabels = new Set(shorts).size !== shorts.length;
  return { fullLabels, label: (version: string) => (fullLabels ? version : shortVersionLabel(version)) };
}

// Versions shown as their short label unless two of them would read alike.
export function versionLabel(version: string, entries: readonly ReleaseHistoryEntry[], currentVersion: string): string {
  return labelsFor(entries, currentVersion).label(version);
}

/** Entries newest first. Null unless every line of every entry is a well-formed item. */
export function buildReleaseDigest(
  entries: readonly ReleaseHistoryEntry[],
  currentVersion: string,
): ReleaseDigest | null {
  if (entries.length === 0) return null;
  const { fullLabels, label } = labelsFor(entries, currentVersion);
  const features: DigestItem[] = [];
  const also: DigestItem[] = [];
  for (const entry of entries) {
    const lines = noteLines(entry.notes);
    if (lines.length === 0) return null;
    for (const line of lines) {
      const parsed = parseReleaseNoteLine(line);
      if (!parsed) return null;
      const item: DigestItem = {
        emoji: parsed.emoji,
        title: parsed.title.trim(),
        ...splitTag(parsed.rest),
        version: entry.version,
        label: label(entry.version),
      };
      (item.emoji ? features : also).push(item);
    }
  }
  const newest = entries[0] as ReleaseHistoryEntry;
  const chip = (e: ReleaseHistoryEntry): DigestChip => ({
    kind: "version",
    version: e.version,
    label: label(e.version),
    target: e === newest,
  });
  const few = entries.length <= 3;
  const chips: DigestChip[] = few
    ? [...entries].reverse().map(chip)
    : [{ kind: "count", count: entries.length - 2 }, chip(entries[1] as ReleaseHistoryEntry), chip(newest)];
  const highlighted = (few ? entries : entries.slice(0, 2)).map((e) => e.version);
  return { features, also, chips, highlighted, fullLabels };
}

/** The number of items of a notes text (lines beginning with the bullet). */
export function countNoteItems(notes: string): number {
  return noteLines(notes).filter((l) => l.startsWith(BULLET)).length;
}

export function isBlank(text: string | null | undefined): boolean {
  return text === null || text === undefined || text.trim() === "";
}
