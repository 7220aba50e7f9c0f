import { describe, expect, it } from "vitest";
import { buildReleaseDigest, parseReleaseNoteLine, shortVersionLabel, type ReleaseHistoryEntry } from "./releaseNotes";

describe("parseReleaseNoteLine", () => {
  it.each([
    ["• Rapports : plus rapides", { head: "• ", emoji: null, title: "Rapports", rest: "plus rapides" }],
    ["  •🎁 Cartes cadeaux : en un geste  ", { head: "•🎁 ", emoji: "🎁", title: "Cartes cadeaux", rest: "en un geste" }],
    ["• 🇫🇷 Français : partout", { head: "• 🇫🇷 ", emoji: "🇫🇷", title: "Français", rest: "partout" }],
    ["• 1️⃣ Étape : une", { head: "• 1️⃣ ", emoji: "1️⃣", title: "Étape", rest: "une" }],
    ["• 🧑‍🍳 Cuisine : commandes", { head: "• 🧑‍🍳 ", emoji: "🧑‍🍳", title: "Cuisine", rest: "commandes" }],
    ["• ❤️ Fidélité : points : doublés", { head: "• ❤️ ", emoji: "❤️", title: "Fidélité", rest: "points : doublés" }],
    // A digit without the keycap sign is text, not an emoji.
    ["• 2 tickets : fusion", { head: "• ", emoji: null, title: "2 tickets", rest: "fusion" }],
  ])("%s", (line, parsed) => {
    expect(parseReleaseNoteLine(line)).toEqual(parsed);
  });

  it.each([["Nouveautés"], ["• sans séparateur"], ["• : titre vide"], ["• 🎁 : titre vide après emoji"], ["• Titre: collé"]])(
    "%s is not an item",
    (line) => {
      expect(parseReleaseNoteLine(line)).toBeNull();
    },
  );
});

describe("shortVersionLabel", () => {
  it.each([
    ["1.114.0", "1.114"],
    ["1.114.0-2", "1.114"],
    ["1.115.3", "1.115.3"],
    ["1.115.3-12", "1.115.3"],
    ["2.0.0", "2.0"],
  ])("%s → %s", (version, label) => expect(shortVersionLabel(version)).toBe(label));
});

const entry = (version: string, notes: string, details?: string): ReleaseHistoryEntry =>
  details === undefined ? { version, date: "2026-12-01", notes } : { version, date: "2026-12-01", notes, details };

describe("buildReleaseDigest", () => {
  it("turns items into features and other changes with tags, labels and chips", () => {
    const digest = buildReleaseDigest(
      [
        entry("1.116.0", "• 🧾 Tickets : réimpression plus simple — à partir du menu.\n\n• corrections : écran qui clignote, ;"),
        entry("1.115.0", "• 🎁 Cartes cadeaux : vendues en caisse — droit de vente requis"),
      ],
      "1.114.0",
    );
    expect(digest).toEqual({
      features: [
        {
          emoji: "🧾",
          title: "Tickets",
          explanation: "Réimpression plus simple.",
          tag: "À partir du menu",
          version: "1.116.0",
          label: "1.116",
        },
        {
          emoji: "🎁",
          title: "Cartes cadeaux",
          explanation: "Vendues en caisse.",
          tag: "Droit de vente requis",
          version: "1.115.0",
          label: "1.115",
        },
      ],
      also: [
        { emoji: null, title: "corrections", explanation: "Écran qui clignote, ;", tag: null, version: "1.116.0", label: "1.116" },
      ],
      chips: [
        { kind: "version", version: "1.115.0", label: "1.115", target: false },
        { kind: "version", version: "1.116.0", label: "1.116", target: true },
      ],
      highlighted: ["1.116.0", "1.115.0"],
      fullLabels: false,
    });
  });

  it.each([
    // The dash must be spaced, and the clause must start with one of the two words.
    ["• 🧾 Tickets : plus clair —à partir du menu", "Plus clair —à partir du menu", null],
    ["• 🧾 Tickets : plus clair — au menu", "Plus clair — au menu", null],
    // Only the last clause, which holds no other dash, is the tag.
    ["• 🧾 Tickets : plus clair — à voir — à partir du menu", "Plus clair — à voir.", "À partir du menu"],
    ["• 🧾 Tickets : plus clair,  — DROIT gérant.", "Plus clair.", "DROIT gérant"],
  ])("tag clause of %s", (line, explanation, tag) => {
    const item = buildReleaseDigest([entry("1.115.0", line)], "1.114.0")?.features[0];
    expect(item).toMatchObject({ explanation, tag });
  });

  it.each([
    ["a heading among items", ["Caisse\n• 🎁 Cartes : oui"]],
    ["an item without separator", ["• 🎁 Cartes : oui", "• bientôt"]],
    ["an entry without notes", ["• 🎁 Cartes : oui", "  \n "]],
  ])("no digest with %s", (_, notes) => {
    const entries = notes.map((n, i) => entry(`1.11${6 - i}.0`, n));
    expect(buildReleaseDigest(entries, "1.114.0")).toBeNull();
    expect(buildReleaseDigest([], "1.114.0")).toBeNull();
  });

  it("with four releases: a count chip for two, the second newest, then the target", () => {
    const entries = ["1.118.0", "1.117.0", "1.116.0", "1.115.0"].map((v) => entry(v, `• 🎁 V${v} : ok`));
    const digest = buildReleaseDigest(entries, "1.114.0");
    expect(digest?.chips).toEqual([
      { kind: "count", count: 2 },
      { kind: "version", version: "1.117.0", label: "1.117", target: false },
      { kind: "version", version: "1.118.0", label: "1.118", target: true },
    ]);
    expect(digest?.highlighted).toEqual(["1.118.0", "1.117.0"]);
  });

  it("shows full versions when two short labels would read alike", () => {
    const digest = buildReleaseDigest([entry("1.114.0", "• 🎁 A : a"), entry("1.114.0-2", "• 🎁 B : b")], "1.113.0");
    expect(digest?.fullLabels).toBe(true);
    expect(digest?.features.map((f) => f.label)).toEqual(["1.114.0", "1.114.0-2"]);
    // The running version counts too.
    const running = buildReleaseDigest([entry("1.115.0", "• 🎁 A : a")], "1.115.0-3");
    expect(running?.chips).toEqual([{ kind: "version", version: "1.115.0", label: "1.115.0", target: true }]);
  });
});
