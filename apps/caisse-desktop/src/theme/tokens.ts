// Design tokens shared by every screen; the CSS custom properties mirror them.
export const tokens = {
  color: {
    white: "#ffffff",
    text: "#001b1c",
    textMuted: "rgba(0,27,28,0.64)",
    border: "rgba(0,27,28,0.16)",
    surface: "#f5f7f7",
    accent: "#0b6e69",
    danger: "#b30f0f",
    info: "#0b4f8a",
  },
  radius: { sm: "4px", md: "6px", lg: "10px" },
  space: { xs: "4px", sm: "8px", md: "12px", lg: "16px", xl: "24px" },
  font: {
    sans: "'DM Sans', system-ui, sans-serif",
    mono: "ui-monospace, Menlo, monospace",
  },
} as const;

export function themeCss(): string {
  const c = tokens.color;
  return `:root{--pz-white:${c.white};--pz-text:${c.text};--pz-text-muted:${c.textMuted};--pz-border:${c.border};` +
    `--pz-surface:${c.surface};--pz-accent:${c.accent};--pz-danger:${c.danger};--pz-info:${c.info};` +
    `--pz-radius-sm:${tokens.radius.sm};--pz-radius-md:${tokens.radius.md};--pz-radius-lg:${tokens.radius.lg};` +
    `--pz-font-sans:${tokens.font.sans};--pz-font-mono:${tokens.font.mono}}`;
}
