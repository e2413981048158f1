// The company, worker and qualification lists, for all data or one project,
// written as CSV (UTF-8 with BOM or Shift_JIS), as a spreadsheet or as a
// printable PDF table. An exported CSV reads back through the CSV import.
import { save } from '../host/dialog';
import { writeFile } from '../host/fs';
import { encodeShiftJis, shiftJisIssues } from '../host/shift_jis';
import { defaultSavePath } from '../core/file_names';
import { getDb } from '../data/connection';
import type { SqlInput } from '../host/sql';
import { COMPANY_CSV_HEADERS, QUALIFICATION_CSV_HEADERS, WORKER_COLUMN_ORDER, WORKER_CSV_HEADERS, csvText } from '../data/csv/csv_format';
import { todayIso } from '../data/dates';
import { safeFileStem } from '../data/file_name_rules';
import { drawBoldText, drawFittedText, drawTableHeader, drawTableRow, drawTextAt, pageStarts, rowHeightToPrintWhole, type TableColumn } from './draw';
import type { PDFFont, PDFPage } from 'pdf-lib';
import { A4_LANDSCAPE, PAGE_MARGIN, loadPdfBase } from './pdf_base';
import { ROSTER_QUERY_SQL } from './roster';
import { textWidth, type MeasuringFont } from './text_fit';

export type ListType = 'companies' | 'workers' | 'qualifications';
export type ListFormat = 'csv' | 'xlsx' | 'pdf';
export type CsvEncoding = 'utf-8' | 'shift_jis';

export interface ListData {
  title: string;
  filenameBase: string;
  headers: string[];
  /** Every value as text; null as "". */
  rows: string[][];
}

/** Asks whether characters without a Shift_JIS form may become "?"; true when there are none. */
export type ConfirmLoss = (list: ListData) => Promise<boolean>;

const COMPANY_COLUMNS = [
  'company_name',
  'representative',
  'postal_code',
  'address',
  'phone',
  'fax',
  'license_number',
  'license_type',
  'license_expiry',
  'insurance_number',
  'social_insurance_number',
  'retirement_fund_number',
  'fiscal_month',
  'ccus_jigyousha_id',
];

const QUALIFICATION_COLUMNS = [
  'last_name',
  'first_name',
  'qualification_name',
  'qualification_type',
  'acquired_date',
  'expiry_date',
  'certificate_number',
  'birth_date',
  'company_name',
];

/** A cell as text; null as "". */
function textOf(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function flagText(value: unknown, yes: string, no: string): string {
  return Number(value) === 1 ? yes : no;
}

const WORKER_FLAGS = WORKER_COLUMN_ORDER.map((c) => {
  if (c === 'employment_insurance') return ['あり', 'なし'] as const;
  if (c === 'kentaikyo' || c === 'chutaikyo') return ['有', '無'] as const;
  return null;
});

function workerCells(row: unknown[]): string[] {
  return row.map((value, i) => {
    const flag = WORKER_FLAGS[i];
    return flag ? flagText(value, flag[0], flag[1]) : textOf(value);
  });
}

function quotedName(column: string): string {
  return `"${column.replace(/"/g, '""')}"`;
}

/**
 * The named columns of the query's rows, in its order, as arrays. SQLite
 * writes them into one JSON text: ten thousand rows then travel without their
 * column names repeated in every row, and are parsed at once. (An outer
 * aggregate takes an ordered subquery's rows in that order.) A BLOB, which
 * JSON cannot hold, is read as text.
 */
async function selectCells(query: string, values: readonly SqlInput[], columns: readonly string[]): Promise<unknown[][]> {
  const db = await getDb();
  const cells = columns.map((c) => {
    const name = quotedName(c);
    return `iif(typeof(${name}) = 'blob', CAST(${name} AS TEXT), ${name})`;
  });
  const answer = await db.select<{ cells: string | null }>(`SELECT json_group_array(json_array(${cells.join(', ')})) AS cells FROM (${query})`, values);
  return JSON.parse(answer[0]?.cells ?? '[]') as unknown[][];
}

/** The list of one kind: all data, or with a project only what belongs to it. */
export async function buildListData(type: ListType, projectId?: number | null): Promise<ListData> {
  const project = projectId ?? null;
  if (type === 'companies') {
    const rows =
      project === null
        ? await selectCells('SELECT * FROM companies ORDER BY company_name', [], COMPANY_COLUMNS)
        : await selectCells(
            'SELECT c.* FROM companies c WHERE c.id IN (SELECT company_id FROM project_companies WHERE project_id = $1) ORDER BY c.company_name',
            [project],
            COMPANY_COLUMNS,
          );
    return {
      title: '会社',
      filenameBase: '会社',
      headers: [...COMPANY_CSV_HEADERS],
      rows: rows.map((r) => r.map(textOf)),
    };
  }
  if (type === 'workers') {
    const rows =
      project === null
        ? await selectCells(
            'SELECT w.*, c.company_name AS company_name FROM workers w LEFT JOIN companies c ON c.id = w.company_id ORDER BY w.last_name, w.first_name, w.id',
            [],
            WORKER_COLUMN_ORDER,
          )
        : await selectCells(ROSTER_QUERY_SQL, [project], WORKER_COLUMN_ORDER);
    return { title: '作業員', filenameBase: '作業員', headers: [...WORKER_CSV_HEADERS], rows: rows.map(workerCells) };
  }
  const where = project === null ? '' : 'WHERE q.worker_id IN (SELECT worker_id FROM project_workers WHERE project_id = $1) ';
  const rows = await selectCells(
    'SELECT q.*, w.last_name, w.first_name, w.birth_date, c.company_name FROM qualifications q ' +
      'JOIN workers w ON w.id = q.worker_id LEFT JOIN companies c ON c.id = w.company_id ' +
      where +
      'ORDER BY w.last_name, w.first_name, q.qualification_name, q.id',
    project === null ? [] : [project],
    QUALIFICATION_COLUMNS,
  );
  return {
    title: '資格一覧',
    filenameBase: '資格一覧',
    headers: [...QUALIFICATION_CSV_HEADERS],
    rows: rows.map((r) => r.map(textOf)),
  };
}

/** A lone surrogate cannot be encoded in any form: it becomes U+FFFD first. */
export function wellFormed(text: string): string {
  const check = (text as { isWellFormed?: () => boolean }).isWellFormed;
  if (check && check.call(text)) return text;
  return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

/** The bytes of a CSV text: UTF-8 after a byte-order mark, or Shift_JIS through the host. */
export async function encodeCsv(text: string, encoding: CsvEncoding, allowLossy = false): Promise<Uint8Array> {
  const clean = wellFormed(text);
  if (encoding === 'shift_jis') return await encodeShiftJis(clean, allowLossy);
  return new TextEncoder().encode(`\uFEFF${clean}`);
}

// Characters that show nothing on their own: controls, formats and joiners,
// blanks, private and unassigned ones, variation selectors, other default-
// ignorable ones and combining marks (which would sit on the neighbouring text).
const INVISIBLE = /^[\p{Cc}\p{Cf}\p{Z}\p{Co}\p{Cn}\p{Mn}\p{Me}\p{Variation_Selector}\p{Default_Ignorable_Code_Point}]$/u;

function shownCharacter(c: string): string {
  if (c === ' ' || !INVISIBLE.test(c)) return c;
  return `U+${c.codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0')}`;
}

/**
 * One line per cell with characters that Shift_JIS cannot hold (header row
 * first, as row 1): where it is, which characters, how many occurrences.
 */
export async function shiftJisIssueLines(list: ListData): Promise<string[]> {
  const table = [list.headers, ...list.rows];
  const width = list.headers.length;
  const cells = table.flatMap((row) => Array.from({ length: width }, (_, i) => wellFormed(row[i] ?? '')));
  const issues = await shiftJisIssues(cells);
  const lines: string[] = [];
  issues.forEach((chars, index) => {
    if (chars.length === 0) return;
    const row = Math.floor(index / width) + 1;
    const column = (index % width) + 1;
    const distinct = [...new Set(chars)].map(shownCharacter).join(' ');
    lines.push(`行${row}・${column}列目「${list.headers[column - 1]}」: ${distinct}（${chars.length}文字）`);
  });
  return lines;
}

/** Columns as wide as their longest text (in characters) plus 2, between 8 and 40. */
export function columnWidths(list: ListData): number[] {
  return list.headers.map((h, i) => {
    let longest = [...h].length;
    for (const row of list.rows) longest = Math.max(longest, [...(row[i] ?? '')].length);
    return Math.min(40, Math.max(8, longest + 2));
  });
}

const SHEET_NAME_FORBIDDEN = /[\\/?*[\]:]/g;

async function renderXlsx(list: ListData): Promise<Uint8Array> {
  const ExcelJS = (await import('exceljs')).default;
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet(list.title.replace(SHEET_NAME_FORBIDDEN, '_').slice(0, 31), { views: [{ state: 'frozen', ySplit: 1 }] });
  const header = sheet.addRow(list.headers);
  header.eachCell((c) => {
    c.font = { bold: true };
    c.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFE8F0E8' } };
  });
  for (const row of list.rows) sheet.addRow(list.headers.map((_, i) => wellFormed(row[i] ?? '')));
  columnWidths(list).forEach((w, i) => {
    sheet.getColumn(i + 1).width = w;
  });
  return new Uint8Array(await book.xlsx.writeBuffer());
}

export const PDF_ROW_HEIGHT = 16;
/** Room for a heading of three lines at 5 pt: the list's labels are long beside its narrow columns. */
export const PDF_HEADER_HEIGHT = 24;
export const PDF_ROWS_PER_PAGE = Math.max(1, Math.floor((A4_LANDSCAPE[1] - PAGE_MARGIN - 60) / PDF_ROW_HEIGHT));

const PDF_SIZE = 7;
/** Room a cell leaves on its two sides together. */
const PDF_CELL_PAD = 6;
/** The narrowest a column of words is made: two characters. */
const PDF_MIN_TEXT_COLUMN = 2 * PDF_SIZE + PDF_CELL_PAD;
/** Printable ASCII without blanks: dates, IDs, phone and postal numbers, amounts and levels. */
const IDENTIFIER = /^[\x21-\x7e]+$/;
const HEADING_MIN_SIZE = 5;

export interface PdfColumns {
  columns: TableColumn[];
  /** Columns whose every value is an identifier: never split inside, only made smaller. */
  whole: number[];
}

/**
 * Column widths from what the columns hold. A column of identifiers (a date,
 * a 14-digit ID) gets the width of its widest value, so none is split; the
 * columns of words share the rest, each as wide as its widest value where the
 * page has room, the widest ones evenly narrowed where it has not. Room left
 * over is spread evenly over every column.
 */
export function pdfColumns(list: ListData, font: MeasuringFont, usable: number): PdfColumns {
  const whole: number[] = [];
  const natural = list.headers.map((label, i) => {
    // The heading may take three lines at 5 pt: half of it leaves room for where the lines break.
    let widest = textWidth(font, label, HEADING_MIN_SIZE) / 2;
    let filled = false;
    let identifiers = true;
    for (const row of list.rows) {
      const value = (row[i] ?? '').trim();
      if (value === '') continue;
      filled = true;
      if (identifiers && !IDENTIFIER.test(value)) identifiers = false;
      widest = Math.max(widest, textWidth(font, value, PDF_SIZE));
    }
    if (filled && identifiers) whole.push(i);
    return widest + PDF_CELL_PAD;
  });
  const texts = natural.map((_, i) => i).filter((i) => !whole.includes(i));
  const widths = natural.map((w, i) => (whole.includes(i) ? w : Math.max(PDF_MIN_TEXT_COLUMN, w)));
  const fixed = whole.reduce((sum, i) => sum + widths[i], 0);
  const wanted = texts.reduce((sum, i) => sum + widths[i], 0);
  if (fixed + wanted <= usable) {
    const extra = (usable - fixed - wanted) / Math.max(1, widths.length);
    return { columns: list.headers.map((label, i) => ({ label, width: widths[i] + extra })), whole };
  }
  const room = usable - fixed;
  if (room >= texts.length * PDF_MIN_TEXT_COLUMN) {
    // The columns of words share the room: the narrow ones whole, the wide ones at one level.
    const sorted = [...texts].sort((a, b) => widths[a] - widths[b]);
    let left = room;
    sorted.forEach((i, k) => {
      const level = left / (sorted.length - k);
      widths[i] = Math.min(widths[i], level);
      left -= widths[i];
    });
  } else {
    // Not even two characters a column beside the identifiers: those are made smaller.
    for (const i of texts) widths[i] = PDF_MIN_TEXT_COLUMN;
    const scale = Math.max(0, usable - texts.length * PDF_MIN_TEXT_COLUMN) / fixed;
    for (const i of whole) widths[i] *= scale;
  }
  return { columns: list.headers.map((label, i) => ({ label, width: widths[i] })), whole };
}

/** The heading band; each label wrapped from the top of its cell, then smaller, as a value would be. */
function drawListHeader(page: PDFPage, columns: readonly TableColumn[], top: number, font: PDFFont): number {
  const bottom = drawTableHeader(
    page,
    columns.map((c) => ({ ...c, label: '' })),
    PAGE_MARGIN,
    top,
    font,
    PDF_HEADER_HEIGHT,
  );
  let x = PAGE_MARGIN;
  for (const col of columns) {
    drawFittedText(page, col.label, x + 3, top - 3 - PDF_SIZE * 0.8, font, PDF_SIZE, col.width - 6, undefined, { height: PDF_HEADER_HEIGHT - 6 });
    x += col.width;
  }
  return bottom;
}

async function renderPdf(list: ListData, today: string): Promise<Uint8Array> {
  const { doc, font, boldFont } = await loadPdfBase();
  const [pageWidth, pageHeight] = A4_LANDSCAPE;
  const { columns, whole } = pdfColumns(list, font, pageWidth - PAGE_MARGIN * 2);
  const rowOptions = { fontSize: PDF_SIZE, wholeCols: whole };
  // A row grows where a value would otherwise be cut, up to the page's table: a value
  // longer than a whole page can hold is cut there.
  const room = PDF_ROWS_PER_PAGE * PDF_ROW_HEIGHT;
  const heights = list.rows.map((row) => Math.min(room, rowHeightToPrintWhole(columns, row, font, PDF_ROW_HEIGHT, rowOptions)));
  const starts = pageStarts(heights, room, room);
  starts.forEach((start, p) => {
    const page = doc.addPage(A4_LANDSCAPE);
    const top = pageHeight - PAGE_MARGIN;
    drawBoldText(page, list.title, PAGE_MARGIN, top - 14, boldFont, 14);
    drawTextAt(page, `作成日: ${today}  全${list.rows.length}件`, pageWidth - 200, top - 14, font, 9);
    let y = drawListHeader(page, columns, top - 24, font);
    if (list.rows.length === 0) {
      drawTextAt(page, '（データがありません）', PAGE_MARGIN + 4, y - 14, font, 9);
      return;
    }
    const end = starts[p + 1] ?? list.rows.length;
    for (let i = start; i < end; i++) y = drawTableRow(page, columns, list.rows[i], PAGE_MARGIN, y, font, heights[i], rowOptions);
  });
  // Without object streams the writer skips compressing thousands of small
  // objects a second time: a 1,000-row list saves in about two thirds of the
  // time, for a file some 10 % larger.
  return await doc.save({ useObjectStreams: false });
}

export interface ExportListOptions {
  projectId?: number | null;
  encoding?: CsvEncoding;
  confirmLoss?: ConfirmLoss;
  today?: Date;
}

async function projectPrefix(projectId: number): Promise<string> {
  const db = await getDb();
  const rows = await db.select<{ project_name: string | null }>('SELECT project_name FROM projects WHERE id = $1', [projectId]);
  const stem = safeFileStem(rows[0]?.project_name ?? '', 40);
  return (rows[0]?.project_name ?? '').trim() === '' || stem === '' ? `工事${projectId}` : stem;
}

/**
 * Writes a list to a file the user picks; the saved path, or null when the
 * user declined the loss question or cancelled the dialog (nothing written).
 */
export async function exportList(type: ListType, format: ListFormat, options: ExportListOptions = {}): Promise<string | null> {
  const list = await buildListData(type, options.projectId);
  if (options.projectId !== undefined && options.projectId !== null) {
    list.title = `工事の${list.title}`;
    list.filenameBase = `${await projectPrefix(options.projectId)}_${list.filenameBase}`;
  }
  const today = todayIso(options.today);
  let bytes: Uint8Array;
  if (format === 'csv') {
    const encoding = options.encoding ?? 'utf-8';
    let allowLossy = false;
    if (encoding === 'shift_jis' && options.confirmLoss) {
      if (!(await options.confirmLoss(list))) return null;
      allowLossy = true;
    }
    bytes = await encodeCsv(csvText(list.headers, list.rows), encoding, allowLossy);
  } else if (format === 'xlsx') {
    bytes = await renderXlsx(list);
  } else {
    bytes = await renderPdf(list, today);
  }
  const path = await save({
    defaultPath: await defaultSavePath(`${list.filenameBase}_${today}.${format}`),
    filters: [{ name: format.toUpperCase(), extensions: [format] }],
  });
  if (path === null) return null;
  await writeFile(path, bytes);
  return path;
}
