export interface NamedLine {
  product_name?: string | null;
  variant_label?: string | null;
  custom_label?: string | null;
}

function present(value: string | null | undefined): value is string {
  return typeof value === "string" && value.trim() !== "";
}

/** The name a sale line is shown and printed under. */
export function lineDisplayName(line: NamedLine): string {
  if (present(line.custom_label)) return line.custom_label;
  const name = line.product_name ?? "";
  return present(line.variant_label) ? `${name} - ${line.variant_label}` : name;
}
