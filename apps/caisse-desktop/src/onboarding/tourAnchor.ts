// Marks an element as the target of a guided-tour step: spread the answer on it.
export function tourAnchor(id: string): { "data-tour-anchor": string } {
  return { "data-tour-anchor": id };
}
