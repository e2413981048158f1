// Filling users' own spreadsheet forms: placeholders such as {{工事名}} in
// cells become the project's data, and a row holding {{作業員.氏名}} is
// repeated once per worker (or company). Everything else of the workbook
// (styles, numbers, formulas) stays as the user made it.
//
// Inserting or deleting rows with the spreadsheet library alone moves cell
// values but leaves merges, validations, conditional formats, picture
// anchors, print areas, defined names and formula references where they
// were, so the sheet falls apart. Every row change here therefore shifts
// all of those itself.
import type ExcelJS from 'exceljs';
import JSZip from 'jszip';
import { loadWorkbook } from '../exchange/workbook_load';
import { ui, type UiText } from '../core/terminology';

export const PLACEHOLDER_PATTERN = /\{\{\s*([^}]*?)\s*\}\}/gu;
export const ROW_PLACEHOLDER_PATTERN = /\{\{\s*((作業員|会社)\.([^}]*?))\s*\}\}/gu;

export type RowListName = '作業員' | '会社';
export type RowLists = Readonly<Record<RowListName, readonly Readonly<Record<string, string>>[]>>;

export interface TemplateProject {
  project_name?: unknown;
  client_name?: unknown;
  prime_contractor?: unknown;
  site_address?: unknown;
  start_date?: unknown;
  end_date?: unknown;
  contract_amount?: unknown;
  site_agent?: unknown;
}

export interface TemplateCompany {
  company_name?: unknown;
  representative?: unknown;
  role?: unknown;
  license_number?: unknown;
  chief_engineer?: unknown;
  phone?: unknown;
  address?: unknown;
}

export interface TemplateWorker {
  last_name?: unknown;
  first_name?: unknown;
  occupation?: unknown;
  birth_date?: unknown;
  ccus_id?: unknown;
  company_name?: unknown;
}

function text(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number' && !Number.isFinite(value)) return '';
  return String(value);
}

const COMPANY_KEYS: readonly [string, keyof TemplateCompany][] = [
  ['名称', 'company_name'],
  ['代表者', 'representative'],
  ['役割', 'role'],
  ['許可番号', 'license_number'],
  ['主任技術者', 'chief_engineer'],
  ['電話', 'phone'],
  ['住所', 'address'],
];

function workerName(w: TemplateWorker): string {
  return `${text(w.last_name)} ${text(w.first_name)}`.trim();
}

function workerValues(w: TemplateWorker): Record<string, string> {
  return { 氏名: workerName(w), 職種: text(w.occupation), 生年月日: text(w.birth_date), 技能者ID: text(w.ccus_id), 会社: text(w.company_name) };
}

function companyValues(c: TemplateCompany): Record<string, string> {
  return Object.fromEntries(COMPANY_KEYS.map(([key, column]) => [key, text(c[column])]));
}

/** The single placeholders' values; companies and workers in the data layer's order. */
export function templateValues(
  project: TemplateProject,
  companies: readonly TemplateCompany[],
  workers: readonly TemplateWorker[],
  today: string,
): Record<string, string> {
  const values: Record<string, string> = {
    工事名: text(project.project_name),
    発注者: text(project.client_name),
    元請: text(project.prime_contractor),
    工事場所: text(project.site_address),
    工期開始: text(project.start_date),
    工期終了: text(project.end_date),
    請負金額: text(project.contract_amount),
    現場代理人: text(project.site_agent),
    作成日: today,
  };
  companies.forEach((c, i) => {
    for (const [key, value] of Object.entries(companyValues(c))) values[`会社${i + 1}.${key}`] = value;
  });
  workers.forEach((w, i) => {
    for (const [key, value] of Object.entries(workerValues(w))) values[`作業員${i + 1}.${key}`] = value;
  });
  return values;
}

export function templateRows(companies: readonly TemplateCompany[], workers: readonly TemplateWorker[]): RowLists {
  return {
    作業員: workers.map((w, i) => ({ 番号: String(i + 1), ...workerValues(w) })),
    会社: companies.map((c, i) => ({ 番号: String(i + 1), ...companyValues(c) })),
  };
}

export const EXCEL_TEMPLATE_PLACEHOLDERS = {
  single: [
    '工事名',
    '発注者',
    '元請',
    '工事場所',
    '工期開始',
    '工期終了',
    '請負金額',
    '現場代理人',
    '作成日',
    '会社N.名称',
    '会社N.代表者',
    '会社N.役割',
    '会社N.許可番号',
    '会社N.主任技術者',
    '会社N.電話',
    '会社N.住所',
    '作業員N.氏名',
    '作業員N.職種',
    '作業員N.生年月日',
    '作業員N.技能者ID',
    '作業員N.会社',
  ],
  rows: [
    '作業員.番号',
    '作業員.氏名',
    '作業員.職種',
    '作業員.生年月日',
    '作業員.技能者ID',
    '作業員.会社',
    '会社.番号',
    '会社.名称',
    '会社.代表者',
    '会社.役割',
    '会社.許可番号',
    '会社.主任技術者',
    '会社.電話',
    '会社.住所',
  ],
} as const;

/** Keys whose value goes into a cell as a number when the cell holds nothing but the placeholder. */
const NUMERIC_KEYS = new Set(['請負金額', '番号']);

// --- cells -------------------------------------------------------------------

/** The text of a text or rich-text cell; null for numbers, dates, formulas and empty cells. */
function cellText(cell: ExcelJS.Cell): string | null {
  const v = cell.value as unknown;
  if (typeof v === 'string') return v;
  if (v && typeof v === 'object' && 'richText' in v && Array.isArray((v as ExcelJS.CellRichTextValue).richText)) {
    return (v as ExcelJS.CellRichTextValue).richText.map((r) => r.text).join('');
  }
  return null;
}

/** The value a cell gets: a finite number when the whole cell was one numeric placeholder, else the text. */
function newCellValue(original: string, replaced: string, key: string | null): string | number {
  if (key !== null && NUMERIC_KEYS.has(key) && original.trim().replace(PLACEHOLDER_PATTERN, '') === '' && replaced.trim() !== '') {
    const n = Number(replaced.trim());
    if (Number.isFinite(n)) return n;
  }
  return replaced;
}

function soleKey(text: string): string | null {
  const matches = [...text.matchAll(new RegExp(PLACEHOLDER_PATTERN.source, 'gu'))];
  if (matches.length !== 1) return null;
  const name = matches[0][1].trim();
  const dot = name.indexOf('.');
  return dot >= 0 && (name.startsWith('作業員.') || name.startsWith('会社.')) ? name.slice(dot + 1) : name;
}

// --- addresses ---------------------------------------------------------------

function columnNumber(letters: string): number {
  let n = 0;
  for (const ch of letters.toUpperCase()) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n;
}

interface Box {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

function parseRange(range: string): Box | null {
  const m = /^\$?([A-Za-z]{1,3})\$?(\d+)(?::\$?([A-Za-z]{1,3})\$?(\d+))?$/u.exec(range.trim());
  if (!m) return null;
  const top = Number(m[2]);
  const bottom = m[4] ? Number(m[4]) : top;
  const left = columnNumber(m[1]);
  const right = m[3] ? columnNumber(m[3]) : left;
  return { top: Math.min(top, bottom), bottom: Math.max(top, bottom), left: Math.min(left, right), right: Math.max(left, right) };
}

function columnLetters(n: number): string {
  let s = '';
  while (n > 0) {
    const r = (n - 1) % 26;
    s = String.fromCharCode(65 + r) + s;
    n = Math.floor((n - 1) / 26);
  }
  return s;
}

function boxText(b: Box): string {
  const a = `${columnLetters(b.left)}${b.top}`;
  const z = `${columnLetters(b.right)}${b.bottom}`;
  return a === z ? a : `${a}:${z}`;
}

/**
 * A row change on a sheet: `count` rows inserted below `row` (count > 0), or
 * the row itself deleted (count = −1).
 */
interface RowChange {
  row: number;
  count: number;
}

/** The row after the change, or null when the row was deleted. */
function shiftRow(r: number, change: RowChange): number | null {
  if (change.count > 0) return r > change.row ? r + change.count : r;
  if (r === change.row) return null;
  return r > change.row ? r - 1 : r;
}

/** A range after the change: rows inserted below its last row widen it; null when all of it was deleted. */
function shiftBox(b: Box, change: RowChange): Box | null {
  if (change.count > 0) {
    return { ...b, top: b.top > change.row ? b.top + change.count : b.top, bottom: b.bottom >= change.row ? b.bottom + change.count : b.bottom };
  }
  if (b.top === change.row && b.bottom === change.row) return null;
  return { ...b, top: b.top > change.row ? b.top - 1 : b.top, bottom: b.bottom >= change.row ? b.bottom - 1 : b.bottom };
}

function shiftRangeText(range: string, change: RowChange): string | null {
  const parts = range.split(/\s+/u).filter((p) => p !== '');
  const out: string[] = [];
  for (const part of parts) {
    const box = parseRange(part);
    if (!box) {
      out.push(part);
      continue;
    }
    const moved = shiftBox(box, change);
    if (moved) out.push(boxText(moved));
  }
  return out.length > 0 ? out.join(' ') : null;
}

// --- formulas ----------------------------------------------------------------

const REF_IN_FORMULA =
  /((?:'(?:[^']|'')+'|[A-Za-z0-9_.\u3000-\u9fff\uff00-\uffef]+)!)?(\$?)([A-Za-z]{1,3})(\$?)(\d+)(?::(\$?)([A-Za-z]{1,3})(\$?)(\d+))?(?![\w(])/gu;

function sheetOfPrefix(prefix: string | undefined): string | null {
  if (!prefix) return null;
  const name = prefix.slice(0, -1);
  return name.startsWith("'") ? name.slice(1, -1).replace(/''/g, "'") : name;
}

/** The formula with its references to `sheet` shifted; string literals are left alone. */
export function shiftFormula(formula: string, formulaSheet: string, sheet: string, change: RowChange): string {
  return formula
    .split(/("(?:[^"]|"")*")/u)
    .map((piece, i) => {
      if (i % 2 === 1) return piece;
      return piece.replace(
        REF_IN_FORMULA,
        (whole, prefix: string | undefined, d1: string, c1: string, d2: string, r1: string, d3?: string, c2?: string, d4?: string, r2?: string) => {
          const target = sheetOfPrefix(prefix) ?? formulaSheet;
          if (target !== sheet) return whole;
          const head = prefix ?? '';
          if (r2 === undefined) {
            const row = shiftRow(Number(r1), change);
            return row === null ? `${head}#REF!` : `${head}${d1}${c1}${d2}${row}`;
          }
          const box = shiftBox({ top: Number(r1), bottom: Number(r2), left: 0, right: 0 }, change);
          if (!box) return `${head}#REF!`;
          const start = Number(r1) <= Number(r2) ? box.top : box.bottom;
          const end = Number(r1) <= Number(r2) ? box.bottom : box.top;
          return `${head}${d1}${c1}${d2}${start}:${d3 ?? ''}${c2 ?? ''}${d4 ?? ''}${end}`;
        },
      );
    })
    .join('');
}

/** Relative references to the template row moved onto copy `offset` rows below it. */
function formulaForCopy(formula: string, sheet: string, row: number, offset: number): string {
  return formula
    .split(/("(?:[^"]|"")*")/u)
    .map((piece, i) =>
      i % 2 === 1
        ? piece
        : piece.replace(REF_IN_FORMULA, (whole, prefix: string | undefined, d1: string, c1: string, d2: string, r1: string, ...rest: unknown[]) => {
            if (rest[3] !== undefined) return whole;
            if ((sheetOfPrefix(prefix) ?? sheet) !== sheet || d2 === '$' || Number(r1) !== row) return whole;
            return `${prefix ?? ''}${d1}${c1}${d2}${row + offset}`;
          }),
    )
    .join('');
}

// --- shifting a workbook -----------------------------------------------------

interface ModelWithMerges {
  merges?: string[];
}

function mergesOf(ws: ExcelJS.Worksheet): Box[] {
  const list = (ws.model as unknown as ModelWithMerges).merges ?? [];
  return list.flatMap((m) => parseRange(m) ?? []);
}

export function verticalMergeText(sheet: string, row: number): string {
  return `${sheet} の ${row} 行目は縦に結合されたセルがあるため、行を増やせません。結合を外してから選び直してください`;
}

interface DataValidationsModel {
  model: Record<string, unknown>;
}

interface ConditionalFormat {
  ref: string;
}

interface ImageAnchor {
  nativeRow: number;
}

interface SheetImage {
  range: { tl: ImageAnchor; br?: ImageAnchor };
}

function shiftAnchor(anchor: ImageAnchor | undefined, change: RowChange): void {
  if (!anchor) return;
  // Anchors count rows from 0: the row below the template row is `change.row`.
  const row = anchor.nativeRow + 1;
  if (change.count > 0 && row > change.row) anchor.nativeRow += change.count;
  else if (change.count < 0 && row > change.row) anchor.nativeRow -= 1;
}

function isFormulaValue(v: unknown): v is ExcelJS.CellFormulaValue {
  return !!v && typeof v === 'object' && 'formula' in v && typeof v.formula === 'string';
}

/**
 * Where the workbook's formula cells are, kept in step with every row
 * change: a change then rewrites only those cells instead of walking every
 * cell of every sheet once per inserted block.
 */
class FormulaCells {
  private readonly bySheet = new Map<string, { row: number; col: number }[]>();

  constructor(wb: ExcelJS.Workbook) {
    wb.eachSheet((sheet) => {
      const list: { row: number; col: number }[] = [];
      sheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
        row.eachCell({ includeEmpty: false }, (cell, col) => {
          if (isFormulaValue(cell.value)) list.push({ row: rowNumber, col });
        });
      });
      if (list.length > 0) this.bySheet.set(sheet.name, list);
    });
  }

  /** Follows a change of `ws`'s rows; `count` copies of the changed row repeat its formula cells. */
  moveRows(ws: ExcelJS.Worksheet, change: RowChange): void {
    const list = this.bySheet.get(ws.name);
    if (!list) return;
    const next: { row: number; col: number }[] = [];
    for (const at of list) {
      const row = shiftRow(at.row, change);
      if (row !== null) next.push({ row, col: at.col });
      if (at.row === change.row) for (let i = 1; i <= change.count; i++) next.push({ row: at.row + i, col: at.col });
    }
    this.bySheet.set(ws.name, next);
  }

  each(wb: ExcelJS.Workbook, visit: (sheet: ExcelJS.Worksheet, cell: ExcelJS.Cell, value: ExcelJS.CellFormulaValue) => void): void {
    for (const [name, list] of this.bySheet) {
      const sheet = wb.getWorksheet(name);
      if (!sheet) continue;
      for (const at of list) {
        const cell = sheet.findCell(at.row, at.col);
        if (cell && isFormulaValue(cell.value)) visit(sheet, cell, cell.value);
      }
    }
  }
}

/** Moves everything of the workbook that names rows of `ws` at or below the changed row. */
function shiftAround(wb: ExcelJS.Workbook, ws: ExcelJS.Worksheet, change: RowChange, merges: readonly Box[], formulas: FormulaCells): void {
  // Merges: re-made at their new place; a merge of the template row itself is repeated on every copy.
  for (const m of merges) {
    if (m.top === change.row && m.bottom === change.row) {
      if (change.count < 0) continue;
      for (let i = 0; i <= change.count; i++) ws.mergeCells(m.top + i, m.left, m.bottom + i, m.right);
      continue;
    }
    const moved = shiftBox(m, change);
    if (moved) ws.mergeCells(moved.top, moved.left, moved.bottom, moved.right);
  }
  // Validations keyed by address or range.
  const validations = (ws as unknown as { dataValidations: DataValidationsModel }).dataValidations;
  if (validations?.model) {
    const next: Record<string, unknown> = {};
    for (const [address, rule] of Object.entries(validations.model)) {
      const moved = shiftRangeText(address.replace(/^range:/u, ''), change);
      if (moved) next[address.startsWith('range:') ? `range:${moved}` : moved] = rule;
    }
    validations.model = next;
  }
  const formats = (ws as unknown as { conditionalFormattings?: ConditionalFormat[] }).conditionalFormattings;
  if (Array.isArray(formats)) {
    for (let i = formats.length - 1; i >= 0; i--) {
      const moved = shiftRangeText(formats[i].ref, change);
      if (moved) formats[i].ref = moved;
      else formats.splice(i, 1);
    }
  }
  for (const image of ws.getImages() as unknown as SheetImage[]) {
    shiftAnchor(image.range.tl, change);
    shiftAnchor(image.range.br, change);
  }
  const setup = ws.pageSetup as { printArea?: string };
  if (setup.printArea) {
    setup.printArea = setup.printArea
      .split(/[,&]/u)
      .map((r) => shiftRangeText(r.replace(/\$/gu, ''), change) ?? r)
      .join(',');
  }
  // Defined names are moved by the library itself when it splices rows.
  formulas.moveRows(ws, change);
  formulas.each(wb, (sheet, cell, value) => {
    const shifted = shiftFormula(value.formula, sheet.name, ws.name, change);
    if (shifted !== value.formula) cell.value = { ...value, formula: shifted };
  });
}

function unmergeAll(ws: ExcelJS.Worksheet, merges: readonly Box[]): void {
  for (const m of merges) ws.unMergeCells(m.top, m.left, m.bottom, m.right);
}

function insertCopies(wb: ExcelJS.Workbook, ws: ExcelJS.Worksheet, row: number, count: number, formulas: FormulaCells): void {
  const merges = mergesOf(ws);
  unmergeAll(ws, merges);
  ws.duplicateRow(row, count, true);
  shiftAround(wb, ws, { row, count }, merges, formulas);
  // The copies' own relative references follow them onto their rows.
  for (let i = 1; i <= count; i++) {
    ws.getRow(row + i).eachCell({ includeEmpty: false }, (cell) => {
      const value = cell.value;
      if (isFormulaValue(value)) cell.value = { formula: formulaForCopy(value.formula, ws.name, row, i) };
    });
  }
}

function deleteRow(wb: ExcelJS.Workbook, ws: ExcelJS.Worksheet, row: number, formulas: FormulaCells): void {
  const merges = mergesOf(ws);
  unmergeAll(ws, merges);
  ws.spliceRows(row, 1);
  shiftAround(wb, ws, { row, count: -1 }, merges, formulas);
}

// --- merge -------------------------------------------------------------------

export interface MergeResult {
  bytes: Uint8Array;
  filled: number;
  unknownKeys: string[];
  /** Shapes, text boxes, charts and macros of the template, which the copy cannot keep. */
  droppedDrawings: number;
}

export function droppedDrawingsText(n: number): UiText {
  return ui`元の様式の図形・テキストボックス・グラフ（${n}件）は差込後のファイルに残りません。必要なら元の様式から写してください`;
}

/** Shapes, text boxes, charts and macros in the archive: the spreadsheet library writes none of them back. */
async function countDroppedDrawings(bytes: Uint8Array): Promise<number> {
  let zip: JSZip;
  try {
    zip = await JSZip.loadAsync(bytes);
  } catch {
    return 0;
  }
  let n = 0;
  for (const name of Object.keys(zip.files)) {
    if (/^xl\/charts\/chart\d*\.xml$/u.test(name)) n += 1;
    else if (/^xl\/vbaProject\.bin$/u.test(name)) n += 1;
    else if (/^xl\/drawings\/drawing\d*\.xml$/u.test(name)) {
      const xml = await zip.files[name].async('string');
      n += (xml.match(/<xdr:sp[\s>]/gu) ?? []).length;
    }
  }
  return n;
}

function rowPlaceholderList(text: string): RowListName | null {
  const m = new RegExp(ROW_PLACEHOLDER_PATTERN.source, 'u').exec(text);
  return m ? (m[2] as RowListName) : null;
}

function replaceRowPlaceholders(cell: ExcelJS.Cell, list: RowListName, entry: Readonly<Record<string, string>>): number {
  const original = cellText(cell);
  if (original === null || !original.includes('{{')) return 0;
  let count = 0;
  const replaced = original.replace(new RegExp(ROW_PLACEHOLDER_PATTERN.source, 'gu'), (whole, _name: string, which: string, key: string) => {
    const k = key.trim();
    if (which !== list || !Object.hasOwn(entry, k)) return whole;
    count += 1;
    return entry[k];
  });
  if (count > 0) cell.value = newCellValue(original, replaced, soleKey(original));
  return count;
}

function expandRows(wb: ExcelJS.Workbook, ws: ExcelJS.Worksheet, rows: RowLists, formulas: FormulaCells): number {
  const found: { row: number; list: RowListName }[] = [];
  ws.eachRow({ includeEmpty: false }, (row, rowNumber) => {
    let list: RowListName | null = null;
    row.eachCell({ includeEmpty: false }, (cell) => {
      if (list !== null) return;
      const t = cellText(cell);
      if (t !== null && t !== '') list = rowPlaceholderList(t);
    });
    if (list !== null) found.push({ row: rowNumber, list });
  });
  let filled = 0;
  for (const { row, list } of found.sort((a, b) => b.row - a.row)) {
    const entries = rows[list];
    if (entries.length === 0) {
      deleteRow(wb, ws, row, formulas);
      continue;
    }
    if (mergesOf(ws).some((m) => m.top < m.bottom && m.top <= row && m.bottom >= row)) throw new Error(verticalMergeText(ws.name, row));
    if (entries.length > 1) insertCopies(wb, ws, row, entries.length - 1, formulas);
    entries.forEach((entry, i) => {
      ws.getRow(row + i).eachCell({ includeEmpty: false }, (cell) => {
        filled += replaceRowPlaceholders(cell, list, entry);
      });
    });
  }
  return filled;
}

export async function mergeTemplateWorkbook(bytes: Uint8Array, values: Readonly<Record<string, string>>, rows?: RowLists | null): Promise<MergeResult> {
  const wb = await loadWorkbook(bytes);
  let filled = 0;
  const unknown: string[] = [];
  if (rows) {
    const formulas = new FormulaCells(wb);
    wb.eachSheet((ws) => (filled += expandRows(wb, ws, rows, formulas)));
  }
  wb.eachSheet((ws) => {
    ws.eachRow({ includeEmpty: false }, (row) => {
      row.eachCell({ includeEmpty: false }, (cell) => {
        const original = cellText(cell);
        if (original === null || !original.includes('{{')) return;
        let count = 0;
        const replaced = original.replace(new RegExp(PLACEHOLDER_PATTERN.source, 'gu'), (whole, name: string) => {
          const key = name.trim();
          if (Object.hasOwn(values, key)) {
            count += 1;
            return values[key];
          }
          if (!unknown.includes(key)) unknown.push(key);
          return whole;
        });
        if (count > 0) {
          filled += count;
          cell.value = newCellValue(original, replaced, soleKey(original));
        }
      });
    });
  });
  const out = new Uint8Array(await wb.xlsx.writeBuffer());
  return { bytes: out, filled, unknownKeys: unknown, droppedDrawings: await countDroppedDrawings(bytes) };
}
