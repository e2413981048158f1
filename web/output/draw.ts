// Drawing on a page: single lines that never break by themselves, bold by
// overprinting, and the table header and rows every list form uses.
import { degrees, rgb, type Color, type PDFFont, type PDFPage } from 'pdf-lib';
import { fitCell, lineStep, oneLineText, roomToPrintWhole } from './text_fit';

const BLACK = rgb(0, 0, 0);
export const grey = (level: number): Color => rgb(level, level, level);

/** One line of text; nothing for empty text. Line breaks and tabs print as blanks. */
export function drawTextAt(
  page: PDFPage,
  text: string | null | undefined,
  x: number,
  y: number,
  font: PDFFont,
  size = 9,
  color: Color = BLACK,
  rotation?: number,
): void {
  const line = oneLineText(text);
  if (line === '') return;
  page.drawText(line, { x, y, size, font, color, ...(rotation ? { rotate: degrees(rotation) } : {}) });
}

/** Bold lettering from the Regular face: the text twice, the second 0.4 pt to the right. */
export function drawBoldText(page: PDFPage, text: string | null | undefined, x: number, y: number, font: PDFFont, size = 9, color: Color = BLACK): void {
  drawTextAt(page, text, x, y, font, size, color);
  drawTextAt(page, text, x + 0.4, y, font, size, color);
}

export interface FitRoom {
  /**
   * Room for lines below the top of the first one (about 0.8 of the size
   * above the baseline `y`); one line when absent.
   */
  height?: number;
  /** An identifier: never broken or cut, only made smaller. */
  whole?: boolean;
}

/**
 * The text fitted by `fitCell` to the width (and the height when given), the
 * first line's baseline at `y`; lines of a smaller size keep the same top.
 */
export function drawFittedText(
  page: PDFPage,
  text: string | null | undefined,
  x: number,
  y: number,
  font: PDFFont,
  size: number,
  maxWidth: number,
  color: Color = BLACK,
  room: FitRoom = {},
): void {
  const fit = fitCell(text, font, size, { width: maxWidth, height: room.height, whole: room.whole });
  if (fit.lines.length === 1) {
    drawTextAt(page, fit.lines[0], x, y, font, fit.size, color);
    return;
  }
  const top = y + size * 0.8;
  fit.lines.forEach((line, n) => drawTextAt(page, line, x, top - fit.size * 0.8 - n * lineStep(fit.size), font, fit.size, color));
}

export interface TableColumn {
  label: string;
  width: number;
}

export function tableWidth(columns: readonly TableColumn[]): number {
  return columns.reduce((sum, c) => sum + c.width, 0);
}

const CELL_BORDER = grey(0.3);
const ROW_BORDER = grey(0.5);

/** The header band with one bordered cell per column; returns top y − height. */
export function drawTableHeader(page: PDFPage, columns: readonly TableColumn[], x: number, topY: number, font: PDFFont, height = 20): number {
  const bottom = topY - height;
  page.drawRectangle({ x, y: bottom, width: tableWidth(columns), height, color: rgb(0.9, 0.95, 0.9), borderColor: CELL_BORDER, borderWidth: 0.5 });
  let cx = x;
  for (const col of columns) {
    page.drawRectangle({ x: cx, y: bottom, width: col.width, height, borderColor: CELL_BORDER, borderWidth: 0.5 });
    drawFittedText(page, col.label, cx + 3, bottom + 6, font, 7, col.width - 6);
    cx += col.width;
  }
  return bottom;
}

interface SubLines {
  col: number;
  lines: readonly string[];
  font: PDFFont;
  size?: number;
}

export interface TableRowOptions {
  fontSize?: number;
  /** Columns whose text starts at the top of the cell even when it takes one line. */
  wrapCols?: readonly number[];
  /** Columns of identifiers (IDs, numbers, dates, marks): each line kept whole, only made smaller. */
  wholeCols?: readonly number[];
  subLines?: SubLines;
}

/**
 * One row of bordered cells. Every value is fitted by `fitCell` to its cell:
 * wrapped onto the lines the row holds, then made smaller, then cut (never an
 * identifier). A value of one line sits low in the cell unless the row has
 * top-aligned columns. Returns top y − height.
 */
export function drawTableRow(
  page: PDFPage,
  columns: readonly TableColumn[],
  values: readonly (string | null | undefined)[],
  x: number,
  topY: number,
  font: PDFFont,
  height = 18,
  options: TableRowOptions = {},
): number {
  const size = options.fontSize ?? 7;
  const wrapCols = options.wrapCols ?? [];
  const wholeCols = options.wholeCols ?? [];
  const firstBaseline = topY - size - 3;
  const step = size + 2;
  const topAligned = wrapCols.length > 0 || options.subLines !== undefined;
  let cx = x;
  columns.forEach((col, i) => {
    page.drawRectangle({ x: cx, y: topY - height, width: col.width, height, borderColor: ROW_BORDER, borderWidth: 0.3 });
    const value = values[i] ?? '';
    const room = options.subLines?.col === i ? size * 1.15 : height - 4;
    const fit = fitCell(value, font, size, { width: col.width - 6, height: room, whole: wholeCols.includes(i) });
    if (fit.lines.length === 1 && !topAligned) {
      drawTextAt(page, fit.lines[0], cx + 3, topY - height + 5, font, fit.size);
    } else {
      fit.lines.forEach((line, n) => drawTextAt(page, line, cx + 3, topY - fit.size - 3 - n * lineStep(fit.size), font, fit.size));
    }
    const sub = options.subLines;
    if (sub && sub.col === i) {
      const subSize = sub.size ?? 6.5;
      sub.lines.forEach((line, n) => {
        drawFittedText(page, line, cx + 3, firstBaseline - step - n * (subSize + 2), sub.font, subSize, col.width - 6, grey(0.25));
      });
    }
    cx += col.width;
  });
  return topY - height;
}

/**
 * The height a row of `drawTableRow` needs so that none of its values is cut:
 * `height` when they all fit it (wrapped, or shrunk down to 5 pt), else as
 * much more as the tallest value takes at 5 pt. Identifiers only shrink and
 * never ask for more.
 */
export function rowHeightToPrintWhole(
  columns: readonly TableColumn[],
  values: readonly (string | null | undefined)[],
  font: PDFFont,
  height: number,
  options: Pick<TableRowOptions, 'fontSize' | 'wholeCols'> = {},
): number {
  const size = options.fontSize ?? 7;
  const wholeCols = options.wholeCols ?? [];
  let needed = height;
  columns.forEach((col, i) => {
    if (wholeCols.includes(i)) return;
    const room = roomToPrintWhole(values[i], font, size, col.width - 6);
    needed = Math.max(needed, room + 4);
  });
  return needed;
}

/**
 * Rows of given heights laid onto pages: as many rows on each page as its
 * room holds (`firstRoom` on the first page, `nextRoom` on the others), and
 * at least one. Answers the index of the first row of each page; no rows
 * still make one page.
 */
export function pageStarts(heights: readonly number[], firstRoom: number, nextRoom: number): number[] {
  const starts = [0];
  let used = 0;
  heights.forEach((h, i) => {
    const room = starts.length === 1 ? firstRoom : nextRoom;
    if (used > 0 && used + h > room + 1e-6) {
      starts.push(i);
      used = 0;
    }
    used += h;
  });
  return starts;
}
