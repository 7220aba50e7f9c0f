// The save scope of the settings screen: each section with unsaved work
// registers here, and "save all" / "discard all" act on every dirty one.

export interface SaveSection {
  id: string;
  order: number;
  dirty: boolean;
  /** Saving must be refused (the section shows why). */
  blocked?: boolean;
  /** Answers true once saved. */
  save: () => Promise<boolean>;
  discard: () => void;
}

export interface SaveAllResult {
  saved: number;
  /** The section saving stopped at, or null when every dirty one saved. */
  stoppedAt: string | null;
  reason: "blocked" | "failed" | null;
}

/** Saves the dirty sections in ascending order; stops at the first blocked or failed one. */
export async function saveSections(sections: readonly SaveSection[]): Promise<SaveAllResult> {
  const dirty = sections.filter((s) => s.dirty).sort((a, b) => a.order - b.order);
  let saved = 0;
  for (const section of dirty) {
    if (section.blocked) return { saved, stoppedAt: section.id, reason: "blocked" };
    let ok = false;
    try {
      ok = await section.save();
    } catch (e) {
      console.error(`settings: saving ${section.id} failed`, e);
    }
    if (!ok) return { saved, stoppedAt: section.id, reason: "failed" };
    saved += 1;
  }
  return { saved, stoppedAt: null, reason: null };
}

export function discardSections(sections: readonly SaveSection[]): number {
  const dirty = sections.filter((s) => s.dirty);
  for (const section of dirty) section.discard();
  return dirty.length;
}

/** The registry of one settings screen; sections come and go as pages open. */
export class SaveScope {
  private readonly sections = new Map<string, SaveSection>();
  private readonly listeners = new Set<() => void>();
  private version = 0;

  register(section: SaveSection): () => void {
    this.sections.set(section.id, section);
    this.changed();
    return () => {
      if (this.sections.delete(section.id)) this.changed();
    };
  }

  /** Replaces a registered section's state (same id), telling listeners when its dirtiness changed. */
  update(section: SaveSection): void {
    const before = this.sections.get(section.id);
    if (!before) return;
    this.sections.set(section.id, section);
    if (before.dirty !== section.dirty || before.blocked !== section.blocked) this.changed();
  }

  list(): SaveSection[] {
    return [...this.sections.values()];
  }

  dirtyCount(): number {
    return this.list().filter((s) => s.dirty).length;
  }

  saveAll(): Promise<SaveAllResult> {
    return saveSections(this.list());
  }

  discardAll(): number {
    return discardSections(this.list());
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  getVersion = (): number => this.version;

  private changed(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }
}

/** The attribute that ties a section's element to its save-scope entry. */
export function saveSectionMarker(id: string): { "data-save-section": string } {
  return { "data-save-section": id };
}
