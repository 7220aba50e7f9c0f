// A 203 dpi thermal head; one column is 12 dots, one row 27 dots, and a
// monospaced glyph is 0.6 of its font size wide.
const DOTS_PER_INCH = 203;
const POINTS_PER_INCH = 72;
const MM_PER_INCH = 25.4;
const CELL_DOTS = 12;
const ROW_DOTS = 27;
const GLYPH_WIDTH_RATIO = 0.6;

export interface PaperGeometry {
  widthMm: number;
  columns: number;
  pageWidthPt: number;
  marginPt: number;
  cellWidthPt: number;
  fontSizePt: number;
  rowHeightPt: number;
}

export function paperGeometry(widthMm: number, columns: number): PaperGeometry {
  const pageWidthPt = (widthMm * POINTS_PER_INCH) / MM_PER_INCH;
  const cellWidthPt = (CELL_DOTS * POINTS_PER_INCH) / DOTS_PER_INCH;
  return {
    widthMm,
    columns,
    pageWidthPt,
    marginPt: (pageWidthPt - columns * cellWidthPt) / 2,
    cellWidthPt,
    fontSizePt: cellWidthPt / GLYPH_WIDTH_RATIO,
    rowHeightPt: (ROW_DOTS * POINTS_PER_INCH) / DOTS_PER_INCH,
  };
}

export const PAPER_80MM: Readonly<PaperGeometry> = Object.freeze(paperGeometry(80, 48));
export const PAPER_58MM: Readonly<PaperGeometry> = Object.freeze(paperGeometry(58, 32));

/** The presets for 48 and 32 columns; any other count on 80 mm paper. */
export function geometryForColumns(columns: number): PaperGeometry {
  if (columns === 48) return PAPER_80MM;
  if (columns === 32) return PAPER_58MM;
  return paperGeometry(80, columns);
}
