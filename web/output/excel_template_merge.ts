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
import { MAX_SHEET_ROWS, loadWorkbook } from '../exchange/workbook_load';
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
function valueText(v: unknown): string | null {
  if (typeof v === 'string') return v;
  if (v && typeof v === 'object' && 'richText' in v && Array.isArray((v as ExcelJS.CellRichTextValue).richText)) {
    return (v as ExcelJS.CellRichTextValue).richText.map((r) => r.text).join('');
  }
  return null;
}

function cellText(cell: ExcelJS.Cell): string | null {
  return valueText(cell.value);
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
 * How the rows of one sheet change in a merge: each placeholder row becomes
 * as many rows as its list has entries (none deletes it), every other row
 * stays one row. All changes of a sheet are known before anything moves, so
 * each cell, range and reference is moved once, whatever the number of
 * placeholder rows.
 */
export class RowPlan {
  private readonly rows: number[] = [];
  private readonly counts: number[] = [];
  /** Rows added (or removed, when negative) above each changed row. */
  private readonly before: number[] = [];

  constructor(changes: readonly { row: number; count: number }[]) {
    let added = 0;
    for (const c of [...changes].sort((a, b) => a.row - b.row)) {
      this.rows.push(c.row);
      this.counts.push(c.count);
      this.before.push(added);
      added += c.count - 1;
    }
    this.before.push(added);
  }

  get changed(): boolean {
    return this.counts.some((n) => n !== 1);
  }

  /** Changed rows above `row`. */
  private above(row: number): number {
    let lo = 0;
    let hi = this.rows.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.rows[mid] < row) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  /** How many rows the original row becomes. */
  count(row: number): number {
    const i = this.above(row);
    return this.rows[i] === row ? this.counts[i] : 1;
  }

  /** The first row the original row becomes; for a deleted row, the row that takes its place. */
  start(row: number): number {
    return row + this.before[this.above(row)];
  }

  /** The new number of a referenced row; null when the row is deleted. */
  row(row: number): number | null {
    return this.count(row) === 0 ? null : this.start(row);
  }

  /** A range after the change: it takes in every copy of its last row; null when all of it was deleted. */
  box(b: Box): Box | null {
    const top = this.start(b.top);
    const bottom = this.start(b.bottom) + this.count(b.bottom) - 1;
    return bottom < top ? null : { ...b, top, bottom };
  }

  /** The number of rows of a sheet whose last row was `lastRow`. */
  total(lastRow: number): number {
    return this.start(lastRow) + this.count(lastRow) - 1;
  }
}

function shiftRangeText(range: string, plan: RowPlan): string | null {
  const parts = range.split(/\s+/u).filter((p) => p !== '');
  const out: string[] = [];
  for (const part of parts) {
    const box = parseRange(part);
    if (!box) {
      out.push(part);
      continue;
    }
    const moved = plan.box(box);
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

/** Where a formula stands when it is a copy of a placeholder row's formula: `offset` rows below the row's first copy. */
interface CopyOf {
  row: number;
  offset: number;
}

/**
 * The formula with its references moved by the plans of the sheets they
 * name; string literals are left alone. In a copy of a placeholder row, a
 * relative reference to that row follows the copy onto its own row.
 */
export function moveFormula(formula: string, formulaSheet: string, plans: ReadonlyMap<string, RowPlan>, copy: CopyOf | null = null): string {
  return formula
    .split(/("(?:[^"]|"")*")/u)
    .map((piece, i) => {
      if (i % 2 === 1) return piece;
      return piece.replace(
        REF_IN_FORMULA,
        (whole, prefix: string | undefined, d1: string, c1: string, d2: string, r1: string, d3?: string, c2?: string, d4?: string, r2?: string) => {
          const target = sheetOfPrefix(prefix) ?? formulaSheet;
          const plan = plans.get(target);
          const head = prefix ?? '';
          if (r2 === undefined) {
            const own = copy !== null && target === formulaSheet && d2 !== '$' && Number(r1) === copy.row;
            if (!plan) return whole;
            const row = plan.row(Number(r1));
            if (row === null) return `${head}#REF!`;
            return `${head}${d1}${c1}${d2}${own ? row + copy.offset : row}`;
          }
          if (!plan) return whole;
          const box = plan.box({ top: Math.min(Number(r1), Number(r2)), bottom: Math.max(Number(r1), Number(r2)), left: 0, right: 0 });
          if (!box) return `${head}#REF!`;
          const start = Number(r1) <= Number(r2) ? box.top : box.bottom;
          const end = Number(r1) <= Number(r2) ? box.bottom : box.top;
          return `${head}${d1}${c1}${d2}${start}:${d3 ?? ''}${c2 ?? ''}${d4 ?? ''}${end}`;
        },
      );
    })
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

function moveAnchor(anchor: ImageAnchor | undefined, plan: RowPlan): void {
  // Anchors count rows from 0; an anchor on a placeholder row stays on its first copy.
  if (anchor) anchor.nativeRow = plan.start(anchor.nativeRow + 1) - 1;
}

function isFormulaValue(v: unknown): v is ExcelJS.CellFormulaValue {
  return !!v && typeof v === 'object' && 'formula' in v && typeof v.formula === 'string';
}

function movedValue(value: unknown, sheet: string, plans: ReadonlyMap<string, RowPlan>, copy: CopyOf | null): unknown {
  if (!isFormulaValue(value)) return value;
  const formula = moveFormula(value.formula, sheet, plans, copy);
  if (formula === value.formula) return value;
  // A copy's cached result belongs to the template row, not to the copy.
  return copy !== null && copy.offset > 0 ? { formula } : { ...value, formula };
}

/** A row's own style (the library keeps it, its typings do not name it). */
interface Styled {
  style: Partial<ExcelJS.Style>;
}

/** What a row holds, taken before the sheet's rows are rewritten. */
interface RowContent {
  values: unknown[];
  style: Partial<ExcelJS.Style>;
  height: number | undefined;
  hidden: boolean;
  outlineLevel: number | undefined;
  cellStyles: Map<number, Partial<ExcelJS.Style>>;
}

function rowContent(row: ExcelJS.Row): RowContent {
  const cellStyles = new Map<number, Partial<ExcelJS.Style>>();
  row.eachCell({ includeEmpty: true }, (cell, col) => cellStyles.set(col, cell.style));
  return {
    values: row.values as unknown[],
    style: (row as unknown as Styled).style,
    height: row.height,
    hidden: row.hidden,
    outlineLevel: row.outlineLevel,
    cellStyles,
  };
}

function writeRow(row: ExcelJS.Row, content: RowContent | undefined, values: unknown[]): void {
  row.values = values as ExcelJS.CellValue[];
  (row as unknown as Styled).style = content?.style ?? {};
  row.height = content?.height as number;
  row.hidden = content?.hidden ?? false;
  row.outlineLevel = content?.outlineLevel;
  for (const [col, style] of content?.cellStyles ?? []) row.getCell(col).style = style;
}

/** Fills one copy of a placeholder row: the cell's new value, or the cell's own when nothing of the list is in it. */
type RowFill = (value: unknown, col: number, row: number) => unknown;

/**
 * Rewrites the rows of `ws` from the first changed one down, each moved once:
 * rows below a placeholder row move by the rows added above them, a
 * placeholder row is written once per entry (filled by `fill`).
 */
function rewriteRows(
  ws: ExcelJS.Worksheet,
  plan: RowPlan,
  plans: ReadonlyMap<string, RowPlan>,
  placeholders: ReadonlySet<number>,
  fillFor: (row: number, copy: number) => RowFill,
  onRow: () => void,
): void {
  const lastRow = ws.rowCount;
  const first = Math.min(...placeholders);
  const contents = new Map<number, RowContent>();
  for (let r = first; r <= lastRow; r++) {
    const row = ws.findRow(r);
    if (row) contents.set(r, rowContent(row));
  }
  const written = new Set<number>();
  for (let r = first; r <= lastRow; r++) {
    const content = contents.get(r);
    const count = plan.count(r);
    const isTemplate = placeholders.has(r);
    for (let i = 0; i < count; i++) {
      const at = plan.start(r) + i;
      written.add(at);
      onRow();
      if (!content) {
        if (ws.findRow(at)) writeRow(ws.getRow(at), undefined, []);
        continue;
      }
      const copy = isTemplate ? { row: r, offset: i } : null;
      const filler = isTemplate ? fillFor(r, i) : null;
      const values: unknown[] = [];
      content.values.forEach((value, col) => {
        if (value === undefined || value === null) return;
        const moved = movedValue(value, ws.name, plans, copy);
        values[col] = filler ? filler(moved, col, at) : moved;
      });
      writeRow(ws.getRow(at), content, values);
    }
  }
  // Rows the sheet no longer reaches (it lost rows) are emptied.
  for (let r = first; r <= lastRow; r++) if (!written.has(r) && ws.findRow(r)) writeRow(ws.getRow(r), undefined, []);
}

/** Moves what names rows of `ws` — merges, validations, conditional formats, pictures, print area, defined names. */
function moveAround(
  wb: ExcelJS.Workbook,
  ws: ExcelJS.Worksheet,
  plan: RowPlan,
  merges: readonly Box[],
  changes: readonly { row: number; count: number }[],
): void {
  // Merges: re-made at their new place; a merge of a placeholder row itself is repeated on every copy.
  for (const m of merges) {
    if (m.top === m.bottom && plan.count(m.top) !== 1) {
      for (let i = 0; i < plan.count(m.top); i++) ws.mergeCells(plan.start(m.top) + i, m.left, plan.start(m.top) + i, m.right);
      continue;
    }
    const moved = plan.box(m);
    if (moved) ws.mergeCells(moved.top, moved.left, moved.bottom, moved.right);
  }
  const validations = (ws as unknown as { dataValidations: DataValidationsModel }).dataValidations;
  if (validations?.model) {
    const next: Record<string, unknown> = {};
    for (const [address, rule] of Object.entries(validations.model)) {
      const moved = shiftRangeText(address.replace(/^range:/u, ''), plan);
      if (moved) next[address.startsWith('range:') ? `range:${moved}` : moved] = rule;
    }
    validations.model = next;
  }
  const formats = (ws as unknown as { conditionalFormattings?: ConditionalFormat[] }).conditionalFormattings;
  if (Array.isArray(formats)) {
    for (let i = formats.length - 1; i >= 0; i--) {
      const moved = shiftRangeText(formats[i].ref, plan);
      if (moved) formats[i].ref = moved;
      else formats.splice(i, 1);
    }
  }
  for (const image of ws.getImages() as unknown as SheetImage[]) {
    moveAnchor(image.range.tl, plan);
    moveAnchor(image.range.br, plan);
  }
  const setup = ws.pageSetup as { printArea?: string };
  if (setup.printArea) {
    setup.printArea = setup.printArea
      .split(/[,&]/u)
      .map((r) => shiftRangeText(r.replace(/\$/gu, ''), plan) ?? r)
      .join(',');
  }
  // The library moves defined names one change at a time; from the bottom up, each change's row is still where it was.
  const names = (wb as unknown as { definedNames: { spliceRows(sheet: string, start: number, remove: number, insert: number): void } }).definedNames;
  for (const c of [...changes].sort((a, b) => b.row - a.row)) {
    if (c.count === 0) names.spliceRows(ws.name, c.row, 1, 0);
    else if (c.count > 1) names.spliceRows(ws.name, c.row + 1, 0, c.count - 1);
  }
}

function unmergeAll(ws: ExcelJS.Worksheet, merges: readonly Box[]): void {
  for (const m of merges) ws.unMergeCells(m.top, m.left, m.bottom, m.right);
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

/** Most characters a spreadsheet cell holds (counted as the spreadsheet counts them, in UTF-16 units). */
export const MAX_CELL_CHARS = 32_767;

export function cellTooLongText(sheet: string, address: string): string {
  return `シート「${sheet}」のセル ${address} は差し込むと ${MAX_CELL_CHARS.toLocaleString('ja-JP')} 文字を超え、Excel のセルに入らないため、このセルの差込項目を減らしてください`;
}

export function tooManyRowsText(sheet: string, rows: number): string {
  return `シート「${sheet}」は差し込むと ${rows.toLocaleString('ja-JP')} 行になり、1シートの上限 ${MAX_SHEET_ROWS.toLocaleString('ja-JP')} 行を超えるため、差し込めません`;
}

/**
 * The text with its placeholders replaced by `valueOf` (undefined keeps the
 * placeholder); refused as soon as the text outgrows a cell, so a cell full
 * of placeholders never grows into a text the page cannot hold.
 */
function fillText(
  text: string,
  pattern: RegExp,
  valueOf: (match: RegExpExecArray) => string | undefined,
  where: () => string,
): { text: string; count: number } {
  let out = '';
  let count = 0;
  let last = 0;
  for (const m of text.matchAll(new RegExp(pattern.source, 'gu'))) {
    const value = valueOf(m);
    if (value === undefined) continue;
    out += text.slice(last, m.index) + value;
    last = m.index + m[0].length;
    count += 1;
    if (out.length + (text.length - last) > MAX_CELL_CHARS) throw new Error(where());
  }
  if (count === 0) return { text, count };
  return { text: out + text.slice(last), count };
}

function rowPlaceholderList(text: string): RowListName | null {
  const m = new RegExp(ROW_PLACEHOLDER_PATTERN.source, 'u').exec(text);
  return m ? (m[2] as RowListName) : null;
}

/** The placeholder rows of a sheet and the list each repeats. */
function placeholderRows(ws: ExcelJS.Worksheet): Map<number, RowListName> {
  const found = new Map<number, RowListName>();
  ws.eachRow({ includeEmpty: false }, (row, rowNumber) => {
    let list: RowListName | null = null;
    row.eachCell({ includeEmpty: false }, (cell) => {
      if (list !== null) return;
      const t = cellText(cell);
      if (t !== null && t !== '') list = rowPlaceholderList(t);
    });
    if (list !== null) found.set(rowNumber, list);
  });
  return found;
}

interface SheetExpansion {
  ws: ExcelJS.Worksheet;
  found: Map<number, RowListName>;
  plan: RowPlan;
  changes: { row: number; count: number }[];
}

/** What each sheet's expansion would do, checked whole before any sheet changes. */
function planExpansion(wb: ExcelJS.Workbook, rows: RowLists): SheetExpansion[] {
  const out: SheetExpansion[] = [];
  wb.eachSheet((ws) => {
    const found = placeholderRows(ws);
    if (found.size === 0) return;
    const changes = [...found].map(([row, list]) => ({ row, count: rows[list].length }));
    const merges = mergesOf(ws);
    for (const c of changes) {
      if (c.count > 0 && merges.some((m) => m.top < m.bottom && m.top <= c.row && m.bottom >= c.row)) throw new Error(verticalMergeText(ws.name, c.row));
    }
    const plan = new RowPlan(changes);
    const total = plan.total(ws.rowCount);
    if (total > MAX_SHEET_ROWS) throw new Error(tooManyRowsText(ws.name, total));
    out.push({ ws, found, plan, changes });
  });
  return out;
}

/** Rows written between two progress reports of the row expansion. */
const ROWS_PER_REPORT = 250;

function expandRows(wb: ExcelJS.Workbook, rows: RowLists, report: ProgressReport): number {
  const expansions = planExpansion(wb, rows);
  const plans = new Map(expansions.filter((e) => e.plan.changed).map((e) => [e.ws.name, e.plan]));
  // Every row from a sheet's first placeholder row down is written once.
  const total = expansions.reduce((sum, e) => sum + e.plan.total(e.ws.rowCount) - Math.min(...e.found.keys()) + 1, 0);
  let done = 0;
  report({ stage: 'rows', done, total });
  const onRow = () => {
    done += 1;
    if (done % ROWS_PER_REPORT === 0 || done === total) report({ stage: 'rows', done, total });
  };
  let filled = 0;
  for (const { ws, found, plan, changes } of expansions) {
    const merges = mergesOf(ws);
    unmergeAll(ws, merges);
    rewriteRows(
      ws,
      plan,
      plans,
      new Set(found.keys()),
      (row, copy) => {
        const list = found.get(row)!;
        const entry = rows[list][copy];
        return (value, col, at) => {
          const original = valueText(value);
          if (original === null || !original.includes('{{')) return value;
          const { text: replaced, count } = fillText(
            original,
            ROW_PLACEHOLDER_PATTERN,
            (m) => {
              const key = m[3].trim();
              return m[2] === list && Object.hasOwn(entry, key) ? entry[key] : undefined;
            },
            () => cellTooLongText(ws.name, `${columnLetters(col)}${at}`),
          );
          if (count === 0) return value;
          filled += count;
          return newCellValue(original, replaced, soleKey(original));
        };
      },
      onRow,
    );
    moveAround(wb, ws, plan, merges, changes);
  }
  // Formulas on the other sheets that name the changed ones.
  if (plans.size > 0) {
    wb.eachSheet((ws) => {
      if (plans.has(ws.name)) return;
      ws.eachRow({ includeEmpty: false }, (row) => {
        row.eachCell({ includeEmpty: false }, (cell) => {
          const moved = movedValue(cell.value, ws.name, plans, null);
          if (moved !== cell.value) cell.value = moved as ExcelJS.CellValue;
        });
      });
    });
  }
  return filled;
}

/**
 * Where a merge is: reading the workbook, writing the rows of the repeated
 * lists (`done` of `total` rows), filling the single placeholders, writing
 * the file. `done` and `total` count rows in the `rows` stage only.
 */
export interface MergeProgress {
  stage: 'read' | 'rows' | 'fill' | 'write';
  done: number;
  total: number;
}

export type ProgressReport = (progress: MergeProgress) => void;

export async function mergeTemplateWorkbook(
  bytes: Uint8Array,
  values: Readonly<Record<string, string>>,
  rows?: RowLists | null,
  report: ProgressReport = () => {},
): Promise<MergeResult> {
  report({ stage: 'read', done: 0, total: 0 });
  const wb = await loadWorkbook(bytes);
  let filled = 0;
  const unknown: string[] = [];
  if (rows) filled += expandRows(wb, rows, report);
  report({ stage: 'fill', done: 0, total: 0 });
  wb.eachSheet((ws) => {
    ws.eachRow({ includeEmpty: false }, (row) => {
      row.eachCell({ includeEmpty: false }, (cell) => {
        const original = cellText(cell);
        if (original === null || !original.includes('{{')) return;
        const { text: replaced, count } = fillText(
          original,
          PLACEHOLDER_PATTERN,
          (m) => {
            const key = m[1].trim();
            if (Object.hasOwn(values, key)) return values[key];
            if (!unknown.includes(key)) unknown.push(key);
            return undefined;
          },
          () => cellTooLongText(ws.name, cell.address),
        );
        if (count > 0) {
          filled += count;
          cell.value = newCellValue(original, replaced, soleKey(original));
        }
      });
    });
  });
  report({ stage: 'write', done: 0, total: 0 });
  const out = new Uint8Array(await wb.xlsx.writeBuffer());
  return { bytes: out, filled, unknownKeys: unknown, droppedDrawings: await countDroppedDrawings(bytes) };
}
