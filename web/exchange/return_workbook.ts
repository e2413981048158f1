/**
 * A returned workbook marked for sending back: every cell a finding is about
 * filled (yellow for a missing value, orange for a conflict or a correction)
 * and annotated, with a list of every finding of the check in a sheet placed
 * first. The returned file itself is never changed; the marks go into a copy.
 */
import type ExcelJS from 'exceljs';
import { findingKindLabel, type FindingKind } from '../rules/findings';
import { finishWorkbook } from './finish_workbook';
import { loadWorkbook } from './workbook_load';

export const POSITION_MISMATCH = '不足セルの位置と元のExcelが一致しません。再読込してください';
export const LIST_SHEET_NAME = '不足一覧';
export const YELLOW = 'FFFFFF00';
export const ORANGE = 'FFFFA500';
const LINK_BLUE = 'FF0563C1';
const BLANK_RETURNED = '該当なし（空で返送）';

/** A finding of the stored check, as far as marking reads it. */
export interface MarkedIssue {
  kind?: FindingKind | null;
  target?: string;
  docTitle?: string;
  item?: string;
  evidence?: string;
  source?: { fileId?: string | number; address?: string } | null;
  sheetRef?: { fileId?: string | number; sheet?: string } | null;
}

export interface MarkedDocument {
  companyName?: string;
  title?: string;
  state?: string;
}

/** One to three capital letters and a row number without a leading zero. */
const ADDRESS = /^([A-Z]{1,3})([1-9]\d*)$/u;
const MAX_COLUMN = 16_384;
const MAX_ROW = 1_048_576;

function columnNumber(letters: string): number {
  let n = 0;
  for (const c of letters) n = n * 26 + (c.charCodeAt(0) - 64);
  return n;
}

/** An address a spreadsheet program can hold: the pattern, and within the last column and row. */
export function isMarkableAddress(address: unknown): address is string {
  if (typeof address !== 'string') return false;
  const m = ADDRESS.exec(address);
  return m !== null && columnNumber(m[1]) <= MAX_COLUMN && Number(m[2]) <= MAX_ROW;
}

/**
 * Text as XML 1.0 can carry it: control characters other than tab and line
 * feed, and halves of surrogate pairs standing alone, are dropped. Received
 * cells and names hold them often enough, and a workbook with them is one
 * that spreadsheet programs refuse to open.
 */
export function xmlSafeText(value: unknown): string {
  const text = value === null || value === undefined ? '' : String(value);
  // eslint-disable-next-line no-control-regex
  return text.replace(/[\u0000-\u0008\u000B-\u001F\u007F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/gu, '');
}

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** A list cell's value: the text made safe, or no value at all. */
function listText(value: unknown): string | null {
  const t = xmlSafeText(value);
  return t === '' ? null : t;
}

function findingLine(issue: MarkedIssue): string {
  const evidence = text(issue.evidence).trim();
  return xmlSafeText(`${findingKindLabel(issue.kind ?? null)}：${text(issue.item)}` + (evidence !== '' ? `／根拠：${evidence}` : ''));
}

function noteText(note: ExcelJS.Cell['note']): string {
  if (note === undefined || note === null) return '';
  if (typeof note === 'string') return note;
  return (note.texts ?? []).map((t) => text(t.text)).join('');
}

function inEntries(issue: MarkedIssue, ids: ReadonlySet<string>): boolean {
  const fileId = issue.source?.fileId ?? issue.sheetRef?.fileId;
  return fileId !== undefined && fileId !== null && ids.has(String(fileId));
}

function freeListName(workbook: ExcelJS.Workbook): string {
  const taken = new Set(workbook.worksheets.map((w) => w.name));
  if (!taken.has(LIST_SHEET_NAME)) return LIST_SHEET_NAME;
  for (let n = 2; ; n += 1) if (!taken.has(`${LIST_SHEET_NAME}_${n}`)) return `${LIST_SHEET_NAME}_${n}`;
}

/** Paints and annotates the cells of the findings that lie in this file; any position that does not fit stops the whole book. */
function markCells(workbook: ExcelJS.Workbook, issues: readonly MarkedIssue[], ids: ReadonlySet<string>): void {
  const cells = new Map<string, { sheet: string; address: string; issues: MarkedIssue[] }>();
  for (const issue of issues) {
    if (issue.kind === 'review' || !inEntries(issue, ids)) continue;
    const address = issue.source?.address;
    if (address === undefined || address === null || address === '') continue;
    const sheet = text(issue.sheetRef?.sheet);
    const key = JSON.stringify([sheet, address]);
    const found = cells.get(key) ?? { sheet, address: text(address), issues: [] };
    found.issues.push(issue);
    cells.set(key, found);
  }
  // Every position is checked before the first cell is touched.
  const targets = [...cells.values()].map((c) => {
    const sheet = workbook.getWorksheet(c.sheet);
    if (!sheet || c.sheet === '' || !isMarkableAddress(c.address)) throw new Error(POSITION_MISMATCH);
    return { ...c, worksheet: sheet };
  });
  for (const c of targets) {
    const cell = c.worksheet.getCell(c.address);
    const master = cell.isMerged ? cell.master : cell;
    const strong = c.issues.some((i) => i.kind === 'conflict' || i.kind === 'correction');
    // ExcelJS shares one style object among cells written alike: the master gets a copy of its own.
    const style = structuredClone<Partial<ExcelJS.Style>>(master.style ?? {});
    style.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: strong ? ORANGE : YELLOW } };
    master.style = style;
    const lines = [...new Set(c.issues.map(findingLine))];
    const before = xmlSafeText(noteText(master.note));
    master.note = [before, ...lines].filter((l) => l !== '').join('\n');
  }
}

function addListSheet(workbook: ExcelJS.Workbook, issues: readonly MarkedIssue[], documents: readonly MarkedDocument[], ids: ReadonlySet<string>): void {
  const existing = workbook.worksheets;
  const list = workbook.addWorksheet(freeListName(workbook));
  // First in the book, and the one sheet selected when it opens.
  // The sheets' order number is not in ExcelJS's types, though the writer sorts by it.
  const ordered = (w: ExcelJS.Worksheet) => w as unknown as { orderNo: number };
  ordered(list).orderNo = Math.min(0, ...existing.map((w) => ordered(w).orderNo)) - 1;
  // ExcelJS writes `tabSelected` though its types leave it out; a sheet selected beside the list would open the two grouped.
  type View = Partial<ExcelJS.WorksheetView> & { tabSelected?: boolean };
  for (const w of existing) w.views = (w.views ?? []).map((v): View => ({ ...v, tabSelected: false }));
  list.views = [{ state: 'frozen', xSplit: 0, ySplit: 1, topLeftCell: 'A2', activeCell: 'A2', tabSelected: true } as View] as ExcelJS.WorksheetView[];
  const views: ExcelJS.WorkbookView[] = workbook.views?.length
    ? workbook.views
    : [{ x: 0, y: 0, width: 10000, height: 20000, visibility: 'visible', firstSheet: 0, activeTab: 0 }];
  workbook.views = views.map((v) => ({ ...v, activeTab: 0, firstSheet: 0 }));
  list.columns = [
    { header: '会社', key: 'company', width: 26 },
    { header: '書類', key: 'document', width: 25 },
    { header: 'シート', key: 'sheet', width: 24 },
    { header: 'セル', key: 'cell', width: 12 },
    { header: '内容', key: 'content', width: 70 },
  ];
  list.getRow(1).font = { bold: true };
  for (const issue of issues) {
    const sheet = text(issue.sheetRef?.sheet);
    const address = text(issue.source?.address);
    const row = list.addRow([listText(issue.target), listText(issue.docTitle), listText(sheet), listText(address), findingLine(issue)]);
    if (inEntries(issue, ids) && sheet !== '' && isMarkableAddress(address) && workbook.getWorksheet(sheet) && sheet !== list.name) {
      const link = row.getCell(4);
      link.value = { text: address, hyperlink: `#'${sheet.replace(/'/gu, "''")}'!${address}` };
      link.font = { color: { argb: LINK_BLUE }, underline: true };
    }
    row.getCell(5).alignment = { wrapText: true, vertical: 'top' };
  }
  for (const doc of documents) {
    if (doc.state !== 'blank') continue;
    const row = list.addRow([listText(doc.companyName), listText(doc.title), null, null, BLANK_RETURNED]);
    row.getCell(5).alignment = { wrapText: true, vertical: 'top' };
  }
  list.pageSetup = { ...list.pageSetup, orientation: 'landscape', paperSize: 9, fitToPage: true, fitToWidth: 1, fitToHeight: 0 };
}

/**
 * The returned workbook with the findings of the given entries marked and the
 * list sheet in front, as file bytes. Throws the position message when a
 * finding's sheet or cell is not in the workbook. A loaded workbook given
 * instead of bytes is marked in place.
 */
export async function markReturnWorkbook(
  bytes: Uint8Array | ArrayBuffer | ExcelJS.Workbook,
  entryIds: readonly (string | number)[],
  issues: readonly MarkedIssue[],
  documents: readonly MarkedDocument[],
): Promise<Uint8Array> {
  // A workbook already loaded (and not read since) is marked as it is.
  const workbook = bytes instanceof Uint8Array || bytes instanceof ArrayBuffer ? await loadWorkbook(bytes) : bytes;
  const ids = new Set(entryIds.map(String));
  markCells(workbook, issues, ids);
  addListSheet(workbook, issues, documents, ids);
  return await finishWorkbook(workbook);
}
