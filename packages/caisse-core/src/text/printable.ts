/**
 * Makes a formatted text printable: narrow no-break spaces become no-break
 * spaces and arrows become hyphens, both of which every receipt printer and
 * the on-screen preview can show.
 */
export function printableText(text: string): string {
  return text.replace(/\u202F/g, "\u00A0").replace(/→/g, "-");
}
