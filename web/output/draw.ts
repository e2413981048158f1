// Drawing on a page: single lines that never break by themselves, bold by
// overprinting, and the table header and rows every list form uses.
import { degrees, rgb, type Color, type PDFFont, type PDFPage } from 'pdf-lib';
import { fitText, oneLineText, wrapText } from './text_fit';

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

/** The text cut by `fitText` to the width, at that place. */
export function drawFittedText(
  page: PDFPage,
  text: string | null | undefined,
  x: number,
  y: number,
  font: PDFFont,
  size: number,
  maxWidth: number,
  color: Color = BLACK,
): void {
  drawTextAt(page, fitText(text, font, size, maxWidth), x, y, font, size, color);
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
  wrapCols?: readonly number[];
  subLines?: SubLines;
}

/** One row of bordered cells; wrapped columns from the top, others fitted on one line. Returns top y − height. */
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
  const firstBaseline = topY - size - 3;
  const step = size + 2;
  const linesPerCell = Math.max(1, Math.floor((height - 4) / step));
  const topAligned = wrapCols.length > 0 || options.subLines !== undefined;
  let cx = x;
  columns.forEach((col, i) => {
    page.drawRectangle({ x: cx, y: topY - height, width: col.width, height, borderColor: ROW_BORDER, borderWidth: 0.3 });
    const value = values[i] ?? '';
    if (wrapCols.includes(i)) {
      wrapText(value, font, size, col.width - 6, linesPerCell).forEach((line, n) => {
        drawTextAt(page, line, cx + 3, firstBaseline - n * step, font, size);
      });
    } else {
      drawFittedText(page, value, cx + 3, topAligned ? firstBaseline : topY - height + 5, font, size, col.width - 6);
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
