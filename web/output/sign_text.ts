// Lettering of site signs: texts shrink to their boxes (and are refused rather
// than overflow), vertical writing for stickers, cut marks and the tables of
// the information boards. Texts are cut only between graphemes, so 𠮷 or a
// kanji with its variation selector is never halved.
import { degrees, LineCapStyle, rgb, type Color, type PDFFont, type PDFPage } from 'pdf-lib';
import type { SignColour } from './sign_templates';
import { graphemes, type MeasuringFont } from './text_fit';

export const SIGN_FIT_TEXT = '文字が枠に収まりません。文字数を減らすか、用紙を大きく／面数を少なくしてください。';
export const BOARD_FIT_TEXT = '看板の表に収まりません。長い値を短くするか、A3・1面を選んでください。';

/** Near-black of lettering and lines. */
export const INK = rgb(0.06, 0.06, 0.06);
/** Line spacing of sign texts, in sizes. */
export const SIGN_LEADING = 1.4;
/** Line spacing inside board tables, in sizes. */
const TABLE_LEADING = 1.25;
/** Height of the em box's middle above the baseline, in sizes (CJK faces: ascent 0.88, descent 0.12). */
const EM_MIDDLE = 0.38;

export function colour(c: SignColour): Color {
  return rgb(c.r, c.g, c.b);
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface FittedSignText {
  lines: string[];
  size: number;
}

const widthCache = new WeakMap<MeasuringFont, Map<string, number>>();

function unitWidth(font: MeasuringFont, g: string): number {
  let cache = widthCache.get(font);
  if (!cache) {
    cache = new Map();
    widthCache.set(font, cache);
  }
  let w = cache.get(g);
  if (w === undefined) {
    w = font.widthOfTextAtSize(g, 1);
    cache.set(g, w);
  }
  return w;
}

function widthAt(font: MeasuringFont, parts: readonly string[], size: number): number {
  let total = 0;
  for (const g of parts) total += unitWidth(font, g);
  return total * size;
}

export function signTextWidth(font: MeasuringFont, text: string, size: number): number {
  return widthAt(font, graphemes(text), size);
}

/** The text wrapped by characters to the width: line feeds kept, each line trimmed. */
export function wrapSignText(text: string, font: MeasuringFont, size: number, width: number): string[] {
  const out: string[] = [];
  for (const paragraph of text.split('\n')) {
    const parts = graphemes(paragraph.trim());
    if (parts.length === 0) {
      out.push('');
      continue;
    }
    let line: string[] = [];
    let lineWidth = 0;
    for (const g of parts) {
      const w = unitWidth(font, g) * size;
      if (line.length > 0 && lineWidth + w > width + 0.01) {
        out.push(line.join('').trim());
        line = [];
        lineWidth = 0;
        if (g.trim() === '') continue;
      }
      line.push(g);
      lineWidth += w;
    }
    out.push(line.join('').trim());
  }
  return out;
}

const NO_LINE_START = new Set(['、', '。', '，', '．', '）']);

/**
 * The two lines that balance best: the split whose halves' widths are closest,
 * a second line opening with 、。，．） costing 3 × size more, among the splits
 * where both halves fit. Null when no split fits.
 */
export function balancedSplit(text: string, font: MeasuringFont, size: number, width: number): [string, string] | null {
  const parts = graphemes(text.trim());
  const prefix = [0];
  for (const g of parts) prefix.push(prefix[prefix.length - 1] + unitWidth(font, g) * size);
  const total = prefix[parts.length];
  let best: [string, string] | null = null;
  let bestCost = Infinity;
  for (let k = 1; k < parts.length; k++) {
    const first = parts.slice(0, k).join('').trim();
    const second = parts.slice(k).join('').trim();
    if (first === '' || second === '') continue;
    const a = signTextWidth(font, first, size);
    const b = signTextWidth(font, second, size);
    if (a > width + 0.01 || b > width + 0.01) continue;
    const cost = Math.abs(prefix[k] - (total - prefix[k])) + (NO_LINE_START.has(graphemes(second)[0]) ? 3 * size : 0);
    if (cost < bestCost) {
      bestCost = cost;
      best = [first, second];
    }
  }
  return best;
}

/** The largest size (one line first, then in 0.5 steps) at which the text fits the box; refused when none. */
export function fitSignText(text: string, font: MeasuringFont, width: number, height: number, maxSize: number, minSize = 8, maxLines = 2): FittedSignText {
  // A box whose largest size is already below the minimum would refuse any text at all.
  const floor = Math.min(minSize, maxSize);
  const oneLine = !text.includes('\n');
  if (oneLine) {
    const trimmed = text.trim();
    const at1 = signTextWidth(font, trimmed, 1);
    const size = Math.min(maxSize, at1 > 0 ? width / at1 : Infinity, height / SIGN_LEADING);
    if (size >= Math.max(floor, 0.62 * maxSize)) return { lines: trimmed === '' ? [] : [trimmed], size };
  }
  for (let size = maxSize; size >= floor - 1e-9; size -= 0.5) {
    let lines = wrapSignText(text, font, size, width);
    if (oneLine && lines.length === 2) {
      const split = balancedSplit(text, font, size, width);
      if (split) lines = split;
    }
    if (lines.length > maxLines) continue;
    if (lines.length * size * SIGN_LEADING > height) continue;
    if (lines.some((l) => signTextWidth(font, l, size) > width + 0.01)) continue;
    return { lines, size };
  }
  throw new Error(SIGN_FIT_TEXT);
}

export type SignAlign = 'center' | 'left';

/** Draws lines centred vertically in the box, each left-aligned or centred. */
export function drawSignLines(page: PDFPage, fitted: FittedSignText, box: Box, font: PDFFont, color: Color, align: SignAlign = 'center'): void {
  const { lines, size } = fitted;
  let y = box.y + (box.height + lines.length * size * SIGN_LEADING) / 2 - 1.08 * size;
  for (const line of lines) {
    const w = signTextWidth(font, line, size);
    const x = align === 'center' ? box.x + (box.width - w) / 2 : box.x;
    if (line !== '') page.drawText(line, { x, y, size, font, color });
    y -= size * SIGN_LEADING;
  }
}

/** Fits and draws a text in its box; refused (nothing drawn) when it cannot fit. Answers the size used. */
export function drawSignText(
  page: PDFPage,
  text: string,
  box: Box,
  font: PDFFont,
  maxSize: number,
  color: Color,
  align: SignAlign = 'center',
  maxLines = 2,
  minSize = 8,
): number {
  const fitted = fitSignText(text, font, box.width, box.height, maxSize, minSize, maxLines);
  drawSignLines(page, fitted, box, font, color, align);
  return fitted.size;
}

// Marks that read along the line in horizontal writing: drawn upright one
// under the other they would turn the wrong way ("クレーン" with a flat bar),
// so in vertical writing they are turned by 90°.
const TURNED_IN_VERTICAL = new Set([
  'ー',
  '～',
  '〜',
  '－',
  '-',
  '~',
  '—',
  '―',
  '…',
  '‥',
  '（',
  '）',
  '(',
  ')',
  '「',
  '」',
  '『',
  '』',
  '【',
  '】',
  '〔',
  '〕',
  '［',
  '］',
  '[',
  ']',
  '｛',
  '｝',
  '{',
  '}',
  '〈',
  '〉',
  '《',
  '》',
]);

export function turnsInVerticalText(g: string): boolean {
  return TURNED_IN_VERTICAL.has(g);
}

/** One character under the other, white space removed, centred in the box; answers the size used (0 for no text). */
export function drawVerticalText(page: PDFPage, text: string, box: Box, font: PDFFont, maxSize: number, color: Color): number {
  const chars = graphemes(text).filter((g) => g.trim() !== '');
  if (chars.length === 0) return 0;
  const size = Math.min(maxSize, 0.8 * box.width, box.height / (chars.length * 1.15));
  const step = 1.15 * size;
  const cx = box.x + box.width / 2;
  // Middle of the first character's cell; the column is centred in the box.
  let cy = box.y + (box.height + chars.length * step) / 2 - step / 2;
  for (const g of chars) {
    const w = signTextWidth(font, g, size);
    if (turnsInVerticalText(g)) {
      // Turned clockwise about its origin, the glyph's em box middle lands at (x + 0.38 size, y − w / 2).
      page.drawText(g, { x: cx - EM_MIDDLE * size, y: cy + w / 2, size, font, color, rotate: degrees(-90) });
    } else {
      page.drawText(g, { x: cx - w / 2, y: cy - EM_MIDDLE * size, size, font, color });
    }
    cy -= step;
  }
  return size;
}

/** Short strokes outside each corner along both edges, and dashed lines along the four edges. */
export function drawCutMarks(page: PDFPage, box: Box): void {
  const { x, y, width: w, height: h } = box;
  const corners: [number, number, number, number][] = [
    [x, y, -1, -1],
    [x + w, y, 1, -1],
    [x, y + h, -1, 1],
    [x + w, y + h, 1, 1],
  ];
  for (const [cx, cy, dx, dy] of corners) {
    page.drawLine({ start: { x: cx + 2 * dx, y: cy }, end: { x: cx + 8 * dx, y: cy }, thickness: 0.4, color: INK });
    page.drawLine({ start: { x: cx, y: cy + 2 * dy }, end: { x: cx, y: cy + 8 * dy }, thickness: 0.4, color: INK });
  }
  const dashed = { thickness: 0.35, color: INK, dashArray: [3, 3], lineCap: LineCapStyle.Butt };
  page.drawLine({ start: { x, y }, end: { x: x + w, y }, ...dashed });
  page.drawLine({ start: { x, y: y + h }, end: { x: x + w, y: y + h }, ...dashed });
  page.drawLine({ start: { x, y }, end: { x, y: y + h }, ...dashed });
  page.drawLine({ start: { x: x + w, y }, end: { x: x + w, y: y + h }, ...dashed });
}

// --- board tables -------------------------------------------------------------

export interface BoardRow {
  label: string;
  lines: string[];
  /** Height in units; the number of lines by default, at least 1. */
  units?: number;
}

const WRITING_LINE = /^(電話 )?_{4,}$/;

interface TableLayout {
  size: number;
  values: string[][];
  labels: string[][];
}

function rowUnits(row: BoardRow): number {
  return Math.max(1, row.units ?? row.lines.length);
}

function layoutTable(rows: readonly BoardRow[], font: PDFFont, box: Box): TableLayout {
  const { width: w, height: h } = box;
  const labelW = (h > w ? 0.36 : 0.28) * w;
  const valueW = w - labelW;
  const pad = Math.min(0.018 * w, 0.018 * h);
  const totalUnits = rows.reduce((n, r) => n + rowUnits(r), 0);
  const unitH = h / totalUnits;
  const vpad = Math.min(pad, 0.07 * unitH);
  const start = Math.min(0.038 * w, 0.58 * unitH);
  const min = Math.max(4, 0.56 * start);
  for (const wrap of [false, true]) {
    for (let size = start; size >= min - 1e-9; size -= 0.25) {
      const labels: string[][] = [];
      const values: string[][] = [];
      let fits = true;
      for (const row of rows) {
        const room = rowUnits(row) * unitH - 2 * vpad;
        // A value typed on two lines (an address) is two lines here too: the PDF writer
        // would break it at the line feed by itself, below the room measured for it.
        const given = row.lines.flatMap((l) => l.split(/\r\n?|\n/));
        const labelSize = 0.76 * size;
        const label = wrapSignText(row.label, font, labelSize, labelW - 2 * pad);
        if (label.length > 2 || label.length * labelSize * TABLE_LEADING > room) {
          fits = false;
          break;
        }
        const value = wrap ? given.flatMap((l) => (WRITING_LINE.test(l) ? [l] : wrapSignText(l, font, size, valueW - 2 * pad))) : given;
        const widest = Math.max(0, ...value.map((l) => (WRITING_LINE.test(l) ? 0 : signTextWidth(font, l, size))));
        if (value.length > Math.max(2, given.length) || value.length * size * TABLE_LEADING > room || widest > valueW - 2 * pad + 0.01) {
          fits = false;
          break;
        }
        labels.push(label);
        values.push(value);
      }
      if (fits) return { size, labels, values };
    }
  }
  throw new Error(BOARD_FIT_TEXT);
}

function drawCellLines(
  page: PDFPage,
  lines: readonly string[],
  x: number,
  right: number,
  bottom: number,
  height: number,
  font: PDFFont,
  size: number,
  color: Color,
): void {
  let y = bottom + (height + lines.length * size * TABLE_LEADING) / 2 - size * (TABLE_LEADING / 2 + EM_MIDDLE);
  for (const line of lines) {
    const m = WRITING_LINE.exec(line);
    if (m) {
      let from = x;
      if (m[1]) {
        page.drawText('電話', { x, y, size, font, color });
        from = x + signTextWidth(font, '電話 ', size);
      }
      page.drawLine({ start: { x: from, y: y - 0.1 * size }, end: { x: right, y: y - 0.1 * size }, thickness: 0.6, color: INK });
    } else if (line !== '') {
      page.drawText(line, { x, y, size, font, color });
    }
    y -= size * TABLE_LEADING;
  }
}

/** Draws rows of label and value lines at the largest size that fits them all; answers that size. Refused (nothing drawn) when none fits. */
export function drawBoardTable(page: PDFPage, box: Box, rows: readonly BoardRow[], font: PDFFont, lineColour: Color, framed = false): number {
  const layout = layoutTable(rows, font, box);
  const { x, y, width: w, height: h } = box;
  const labelW = (h > w ? 0.36 : 0.28) * w;
  const pad = Math.min(0.018 * w, 0.018 * h);
  const totalUnits = rows.reduce((n, r) => n + rowUnits(r), 0);
  const unitH = h / totalUnits;
  const rowLine = framed ? 0.75 : 0.4;
  let top = y + h;
  rows.forEach((row, i) => {
    const rowH = rowUnits(row) * unitH;
    const bottom = top - rowH;
    drawCellLines(page, layout.labels[i], x + pad, x + labelW - pad, bottom, rowH, font, 0.76 * layout.size, INK);
    drawCellLines(page, layout.values[i], x + labelW + pad, x + w - pad, bottom, rowH, font, layout.size, INK);
    if (i < rows.length - 1) page.drawLine({ start: { x, y: bottom }, end: { x: x + w, y: bottom }, thickness: rowLine, color: lineColour });
    top = bottom;
  });
  if (framed) {
    page.drawRectangle({ x, y, width: w, height: h, borderWidth: 0.9, borderColor: lineColour });
    page.drawLine({ start: { x: x + labelW, y }, end: { x: x + labelW, y: y + h }, thickness: 0.75, color: lineColour });
  } else {
    page.drawLine({ start: { x, y: y + h }, end: { x: x + w, y: y + h }, thickness: rowLine, color: lineColour });
    page.drawLine({ start: { x, y }, end: { x: x + w, y }, thickness: rowLine, color: lineColour });
  }
  return layout.size;
}
