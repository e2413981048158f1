/**
 * Cell functions of the readers of other prime contractors' forms: the cells
 * of a sheet with merged ranges, label matching across neighbouring cells,
 * notes, and Base64 for workbook bytes kept in JSON.
 */
import type ExcelJS from 'exceljs';
import type { FieldSpec } from '../rules/known_forms';
import { cellText, labelKey } from '../data/cells';

export interface CellRange {
  row: number;
  col: number;
  right: number;
  bottom: number;
}

/** Whether the cell holds a formula (its own or a shared one). */
export function isFormulaCell(cell: ExcelJS.Cell): boolean {
  const v = cell.value as unknown;
  return Boolean(v && typeof v === 'object' && ('formula' in v || 'sharedFormula' in v));
}

/** Merged ranges of a sheet by the address of their master cell. */
const mergeCache = new WeakMap<ExcelJS.Worksheet, Map<string, CellRange>>();

function columnNumber(letters: string): number {
  let n = 0;
  for (const ch of letters) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n;
}

function columnLetters(col: number): string {
  let s = '';
  let n = col;
  while (n > 0) {
    const r = (n - 1) % 26;
    s = String.fromCharCode(65 + r) + s;
    n = Math.floor((n - 1) / 26);
  }
  return s;
}

export function cellAddress(row: number, col: number): string {
  return `${columnLetters(col)}${row}`;
}

/** Row and column of an address such as "B12"; null when it is not one. */
export function parseAddress(address: string): { row: number; col: number } | null {
  const m = /^([A-Z]{1,3})([1-9]\d*)$/.exec(address);
  if (!m) return null;
  return { row: Number(m[2]), col: columnNumber(m[1]) };
}

function sheetMerges(sheet: ExcelJS.Worksheet): Map<string, CellRange> {
  let map = mergeCache.get(sheet);
  if (map) return map;
  map = new Map();
  const merges = (sheet.model as { merges?: unknown }).merges;
  if (Array.isArray(merges)) {
    for (const m of merges) {
      const [a, b] = String(m).split(':');
      const from = parseAddress(a ?? '');
      const to = parseAddress(b ?? a ?? '');
      if (!from || !to) continue;
      map.set(cellAddress(from.row, from.col), {
        row: Math.min(from.row, to.row),
        col: Math.min(from.col, to.col),
        right: Math.max(from.col, to.col),
        bottom: Math.max(from.row, to.row),
      });
    }
  }
  mergeCache.set(sheet, map);
  return map;
}

/** The master's row and column and the last row and column of the cell's merged range. */
export function mergeRange(cell: ExcelJS.Cell): CellRange {
  const master = cell.isMerged ? cell.master : cell;
  const found = sheetMerges(cell.worksheet).get(master.address);
  if (found) return { ...found };
  const row = Number(master.row);
  const col = Number(master.col);
  return { row, col, right: col, bottom: row };
}

/** Every cell with a value, merged ranges only by their master cell, row by row. */
export function sheetCells(sheet: ExcelJS.Worksheet): ExcelJS.Cell[] {
  const out: ExcelJS.Cell[] = [];
  sheet.eachRow({ includeEmpty: false }, (row) => {
    row.eachCell({ includeEmpty: false }, (cell) => {
      if (cell.isMerged && cell.master !== cell && cell.master.address !== cell.address) return;
      if (cell.value === null || cell.value === undefined || cell.value === '') return;
      out.push(cell);
    });
  });
  return out;
}

// --- Label texts, cached per field and per cell ------------------------------

const LABEL_CELL_STRIP = /[()（）:：[\]]/gu;
const LABEL_SPEC_STRIP = /[()（）:：]/gu;

const cellTextCache = new WeakMap<ExcelJS.Cell, { value: unknown; text: string }>();
const specCache = new WeakMap<FieldSpec, string[]>();

/** Text of a label cell: folded, without brackets, colons and a trailing "・". */
export function labelCellText(value: unknown): string {
  return labelKey(value).replace(LABEL_CELL_STRIP, '').replace(/・$/u, '');
}

/** The label text of a cell, computed again only when the cell's value changed. */
function cachedLabelText(cell: ExcelJS.Cell): string {
  const value = cell.value;
  const hit = cellTextCache.get(cell);
  if (hit && hit.value === value) return hit.text;
  const text = labelCellText(value);
  // Object values (rich text, formulas) may change in place: only plain values are cached.
  if (value === null || typeof value !== 'object') cellTextCache.set(cell, { value, text });
  return text;
}

/** The labels of a spec as compared with cell texts. */
export function specLabels(spec: FieldSpec): string[] {
  let labels = specCache.get(spec);
  if (!labels) {
    labels = spec.labels.map((l) => labelKey(l).replace(LABEL_SPEC_STRIP, ''));
    specCache.set(spec, labels);
  }
  return labels;
}

const COMPANY_LABEL = /^(?:(?:\d+|[一二三四五六七八九十]+)次)?会社名(?:・事業者ID)?$/u;
const MAX_JOINED = 12;

function matchesText(text: string, spec: FieldSpec): boolean {
  if (text === '') return false;
  if (specLabels(spec).includes(text)) return true;
  return spec.key === 'company_name' && COMPANY_LABEL.test(text);
}

/**
 * The range of a label written across neighbouring cells (first to the right,
 * then downward, at most two steps each), or null. A cell that matches by
 * itself answers its own range.
 */
export function labelExtent(cell: ExcelJS.Cell, spec: FieldSpec): CellRange | null {
  const start = mergeRange(cell);
  const own = cachedLabelText(cell);
  if (own === '') return null;
  let found: CellRange | null = matchesText(own, spec) ? { ...start } : null;
  const labels = specLabels(spec);
  if (!labels.some((l) => l.startsWith(own) && l !== own) && found) return found;
  for (const direction of ['right', 'down'] as const) {
    let range = { ...start };
    let text = own;
    for (let step = 0; step < 2; step++) {
      const next = direction === 'right' ? cell.worksheet.getCell(start.row, range.right + 1) : cell.worksheet.getCell(range.bottom + 1, start.col);
      const master = next.isMerged ? next.master : next;
      const part = cachedLabelText(master);
      if (part === '' || [...part].length > MAX_JOINED) break;
      const r = mergeRange(master);
      if (direction === 'right' ? r.row !== start.row : r.col !== start.col) break;
      text += part;
      range =
        direction === 'right'
          ? { ...range, right: r.right, bottom: Math.max(range.bottom, r.bottom) }
          : { ...range, bottom: r.bottom, right: Math.max(range.right, r.right) };
      if (matchesText(text, spec)) found = { ...range };
      if (!labels.some((l) => l.startsWith(text))) break;
    }
  }
  return found;
}

/** Whether the cell is a label of the spec, alone or completed by its neighbours. */
export function labelMatches(cell: ExcelJS.Cell, spec: FieldSpec): boolean {
  const text = cachedLabelText(cell);
  if (text === '') return false;
  if (matchesText(text, spec)) return true;
  if (!specLabels(spec).some((l) => l.startsWith(text))) return false;
  return labelExtent(cell, spec) !== null;
}

// --- Notes ------------------------------------------------------------------

/** Whether a text is a note: ※…, 注1) 注意: …, or a sentence ending in こと / ください. */
export function isNoteLabel(text: unknown): boolean {
  const t = labelKey(text);
  if (t === '') return false;
  if (t.startsWith('※')) return true;
  if (/^\(?(?:注意|注記|注)(?:\d|[):.、,])/u.test(t)) return true;
  return /(?:こと|ください|下さい)[。.]?$/u.test(t);
}

export function noteSkipMessage(address: string): string {
  return `${address}：注記とみなし、明細として取り込みません。明細の場合は元の欄を確認してください`;
}

// --- Base64 -----------------------------------------------------------------

const BASE64_CHUNK = 32_768;

/** Base64 of the bytes, converted in chunks so that large workbooks do not overflow the call stack. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += BASE64_CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + BASE64_CHUNK));
  }
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export { cellText, labelKey };
