// The one door through which workbooks that users hand us are opened.
//
// ExcelJS inflates every member of the archive whole into memory and trusts
// the sizes the archive declares, so a small crafted file could take all the
// memory of the page. The archive is therefore checked first, from its own
// directory and by inflating each member with a cap, before ExcelJS sees it.
import ExcelJS from 'exceljs';
import JSZip from 'jszip';
import { formatBytes } from '../data/values';

/** Largest workbook file accepted (callers check the file size before reading it). */
export const MAX_WORKBOOK_FILE_BYTES = 32 * 1024 * 1024;
/** Most members an accepted archive may hold. */
const MAX_WORKBOOK_MEMBERS = 10_000;
/** Most bytes all members together may declare when inflated. */
export const MAX_WORKBOOK_INFLATED_BYTES = 64 * 1024 * 1024;
/** Most rows one sheet may reach (the highest row number, not the rows filled). */
export const MAX_SHEET_ROWS = 20_000;
/** Most cells all sheets together may hold. */
export const MAX_WORKBOOK_CELLS = 1_000_000;
/**
 * Longest element tag accepted inside a sheet. A real row or cell tag has a
 * few short attributes; a longer one could only hide its row number from the
 * scan below.
 */
const MAX_SHEET_TAG_CHARS = 64 * 1024;

const LOCAL_HEADER = 0x04034b50;
const CENTRAL_HEADER = 0x02014b50;
const END_OF_DIRECTORY = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const OLE_SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];

/** The refusal when ExcelJS cannot read an archive that passed the checks. */
export const WORKBOOK_UNREADABLE = 'Excelファイルとして読み取れませんでした（.xlsx 形式で保存されているか確認してください）';

export class WorkbookLoadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'WorkbookLoadError';
  }
}

/** The refusal for a file that is too large, for callers that `stat` before reading. */
function fileTooLargeMessage(size: number, limit: number = MAX_WORKBOOK_FILE_BYTES): string {
  return `ファイルが大きすぎるため読み込めません（${formatBytes(size)}。読み込めるのは ${formatBytes(limit)} までです）。`;
}

/** Throws the refusal when a file of this size must not be read. */
export function assertReadableSize(size: number, limit: number = MAX_WORKBOOK_FILE_BYTES): void {
  if (size > limit) throw new WorkbookLoadError(fileTooLargeMessage(size, limit));
}

interface Member {
  name: string;
  method: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

function startsWith(bytes: Uint8Array, signature: readonly number[]): boolean {
  return signature.every((b, i) => bytes[i] === b);
}

function findEndOfDirectory(view: DataView): number {
  // The record is 22 bytes plus a comment of at most 65,535 bytes.
  const last = view.byteLength - 22;
  const first = Math.max(0, last - 0xffff);
  for (let at = last; at >= first; at--) {
    if (view.getUint32(at, true) === END_OF_DIRECTORY) return at;
  }
  return -1;
}

const BROKEN = 'Excelファイルの構造が壊れているため読み込めません。';

/** Reads the central directory and refuses what ExcelJS must not be given. */
function readDirectory(bytes: Uint8Array): Member[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = findEndOfDirectory(view);
  if (end < 0) throw new WorkbookLoadError(BROKEN);
  if (end >= 20 && view.getUint32(end - 20, true) === ZIP64_LOCATOR) {
    throw new WorkbookLoadError('ZIP64 形式のファイルは読み込めません（Excelで .xlsx として保存し直してください）。');
  }
  const count = view.getUint16(end + 10, true);
  const directorySize = view.getUint32(end + 12, true);
  const directoryOffset = view.getUint32(end + 16, true);
  if (count === 0xffff || directorySize === 0xffffffff || directoryOffset === 0xffffffff) {
    throw new WorkbookLoadError('ZIP64 形式のファイルは読み込めません（Excelで .xlsx として保存し直してください）。');
  }
  if (count > MAX_WORKBOOK_MEMBERS) {
    throw new WorkbookLoadError(`ファイルの中身の数が多すぎるため読み込めません（${count} 個。読み込めるのは ${MAX_WORKBOOK_MEMBERS} 個までです）。`);
  }
  if (directoryOffset + directorySize > end) throw new WorkbookLoadError(BROKEN);
  const members: Member[] = [];
  let at = directoryOffset;
  const names = new TextDecoder();
  for (let i = 0; i < count; i++) {
    if (at + 46 > end || view.getUint32(at, true) !== CENTRAL_HEADER) throw new WorkbookLoadError(BROKEN);
    const method = view.getUint16(at + 10, true);
    const compressedSize = view.getUint32(at + 20, true);
    const size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const localOffset = view.getUint32(at + 42, true);
    const name = names.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    if (compressedSize === 0xffffffff || size === 0xffffffff || localOffset === 0xffffffff || hasZip64Extra(view, at + 46 + nameLength, extraLength)) {
      throw new WorkbookLoadError('ZIP64 形式のファイルは読み込めません（Excelで .xlsx として保存し直してください）。');
    }
    if (method !== 0 && method !== 8) {
      throw new WorkbookLoadError(`対応していない圧縮方式（${method}）で保存されたファイルのため読み込めません（Excelで .xlsx として保存し直してください）。`);
    }
    members.push({ name, method, compressedSize, size, localOffset });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return members;
}

function hasZip64Extra(view: DataView, start: number, length: number): boolean {
  let at = start;
  const stop = start + length;
  while (at + 4 <= stop) {
    const id = view.getUint16(at, true);
    const size = view.getUint16(at + 2, true);
    if (id === 0x0001) return true;
    at += 4 + size;
  }
  return false;
}

function tooLargeMember(name: string): WorkbookLoadError {
  return new WorkbookLoadError(`ファイルの中身「${name}」が記録された大きさより大きく展開されるため、読み込めません（壊れているか、細工されたファイルです）。`);
}

/** Inflates one member, stopping as soon as it yields more than it declares; each piece goes to `sink`. */
async function checkInflatedSize(data: Uint8Array, member: Member, sink?: (piece: Uint8Array) => void): Promise<void> {
  if (member.method === 0) {
    if (member.compressedSize !== member.size) throw tooLargeMember(member.name);
    sink?.(data);
    return;
  }
  const stream = new Blob([data as BlobPart]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  const reader = stream.getReader();
  let produced = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      produced += value.byteLength;
      if (produced > member.size) throw tooLargeMember(member.name);
      sink?.(value);
    }
  } catch (e) {
    if (e instanceof WorkbookLoadError) throw e;
    throw new WorkbookLoadError(BROKEN);
  } finally {
    reader.cancel().catch(() => undefined);
  }
}

/** The bytes of a member, inflated under the same checks. */
async function inflateMember(bytes: Uint8Array, member: Member): Promise<Uint8Array> {
  const pieces: Uint8Array[] = [];
  await checkInflatedSize(memberData(bytes, member), member, (p) => pieces.push(p.slice()));
  const out = new Uint8Array(pieces.reduce((n, p) => n + p.byteLength, 0));
  let at = 0;
  for (const p of pieces) {
    out.set(p, at);
    at += p.byteLength;
  }
  return out;
}

/** The compressed data of a member, found through its local header. */
function memberData(bytes: Uint8Array, member: Member): Uint8Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = member.localOffset;
  if (at + 30 > bytes.byteLength || view.getUint32(at, true) !== LOCAL_HEADER) throw new WorkbookLoadError(BROKEN);
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  const stop = start + member.compressedSize;
  if (stop > bytes.byteLength) throw new WorkbookLoadError(BROKEN);
  return bytes.subarray(start, stop);
}

const WORKSHEET_MEMBER = /^xl\/worksheets\/[^/]+\.xml$/u;
/** The part lists of the workbook are small; a larger one is not read for names. */
const MAX_NAME_PART_BYTES = 4 * 1024 * 1024;

function xmlText(value: string): string {
  return value.replace(/&(lt|gt|amp|quot|apos|#x[0-9a-f]+|#\d+);/giu, (whole, name: string) => {
    const n = name.toLowerCase();
    if (n === 'lt') return '<';
    if (n === 'gt') return '>';
    if (n === 'amp') return '&';
    if (n === 'quot') return '"';
    if (n === 'apos') return "'";
    const code = n.startsWith('#x') ? parseInt(n.slice(2), 16) : parseInt(n.slice(1), 10);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

function attribute(tag: string, name: string): string | null {
  const m = new RegExp(`(?:^|\\s)(?:[\\w.-]+:)?${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`, 'u').exec(tag);
  return m ? xmlText(m[1] ?? m[2] ?? '') : null;
}

/**
 * The names users see for the worksheet members ("xl/worksheets/sheet1.xml"
 * → "会社情報"), read from the workbook and its relationships; a member the
 * lists do not name is called by its file name.
 */
async function sheetNames(bytes: Uint8Array, members: readonly Member[]): Promise<Map<string, string>> {
  const names = new Map<string, string>();
  const book = members.find((m) => m.name === 'xl/workbook.xml');
  const rels = members.find((m) => m.name === 'xl/_rels/workbook.xml.rels');
  if (!book || !rels || book.size > MAX_NAME_PART_BYTES || rels.size > MAX_NAME_PART_BYTES) return names;
  const decoder = new TextDecoder();
  const bookText = decoder.decode(await inflateMember(bytes, book));
  const relsText = decoder.decode(await inflateMember(bytes, rels));
  const targets = new Map<string, string>();
  for (const m of relsText.matchAll(/<(?:[\w.-]+:)?Relationship\b([^>]*)>/gu)) {
    const id = attribute(m[1], 'Id');
    const target = attribute(m[1], 'Target');
    if (id === null || target === null) continue;
    targets.set(id, target.startsWith('/') ? target.slice(1) : `xl/${target}`);
  }
  for (const m of bookText.matchAll(/<(?:[\w.-]+:)?sheet\b([^>]*)>/gu)) {
    const name = attribute(m[1], 'name');
    const id = attribute(m[1], 'id');
    const target = id === null ? undefined : targets.get(id);
    if (name !== null && target !== undefined) names.set(target.replace(/\/\.\//gu, '/'), name);
  }
  return names;
}

function sheetLabel(names: ReadonlyMap<string, string>, member: string): string {
  return names.get(member) ?? member.replace(/^.*\//u, '').replace(/\.xml$/u, '');
}

/**
 * Counts what ExcelJS would build of one sheet while it is inflated: the
 * highest row number (ExcelJS makes every row up to it) and the cells. The
 * text is scanned tag by tag; a tag cut between two pieces waits for the next.
 */
class SheetScan {
  highestRow = 0;
  cells = 0;
  private lastRow = 0;
  private carry = '';
  private readonly decoder = new TextDecoder();

  feed(piece: Uint8Array): void {
    const text = this.carry + this.decoder.decode(piece, { stream: true });
    const open = text.lastIndexOf('<');
    if (open < 0 || text.indexOf('>', open) >= 0) {
      this.carry = '';
      this.scan(text);
      return;
    }
    this.carry = text.slice(open);
    if (this.carry.length > MAX_SHEET_TAG_CHARS) throw new WorkbookLoadError(BROKEN);
    this.scan(text.slice(0, open));
  }

  private scan(text: string): void {
    for (const m of text.matchAll(/<(?:[\w.-]+:)?(row|c)(?=[\s/>])([^>]*)>/gu)) {
      if (m[1] === 'row') {
        const r = /(?:^|\s)r\s*=\s*["'](\d+)["']/u.exec(m[2]);
        this.lastRow = r ? Number(r[1]) : this.lastRow + 1;
        this.highestRow = Math.max(this.highestRow, this.lastRow);
      } else {
        this.cells++;
        const r = /(?:^|\s)r\s*=\s*["']\$?[A-Za-z]{1,3}\$?(\d+)["']/u.exec(m[2]);
        if (r) this.highestRow = Math.max(this.highestRow, Number(r[1]));
      }
    }
  }
}

/**
 * Checks the archive and answers it loaded as a workbook. Every refusal is a
 * `WorkbookLoadError` with one Japanese sentence; ExcelJS's own failures are
 * turned into one as well.
 *
 * ExcelJS builds every row up to a sheet's highest row number and keeps the
 * whole workbook in memory, so a few kilobytes naming row 1,048,576, or a
 * million honest rows, would take the page down: the sheets are measured
 * while they are inflated and refused before ExcelJS sees them.
 */
export async function loadWorkbook(input: Uint8Array | ArrayBuffer): Promise<ExcelJS.Workbook> {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  assertReadableSize(bytes.byteLength);
  if (startsWith(bytes, OLE_SIGNATURE)) {
    throw new WorkbookLoadError(
      'パスワードで保護されたファイルか、古い形式（.xls）のファイルのため読み込めません（パスワードを外して .xlsx 形式で保存し直してください）。',
    );
  }
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.byteLength < 22 || view.getUint32(0, true) !== LOCAL_HEADER) {
    throw new WorkbookLoadError('Excelファイル（.xlsx）ではないため読み込めません。');
  }
  const members = readDirectory(bytes);
  const total = members.reduce((n, m) => n + m.size, 0);
  const names = total > MAX_WORKBOOK_INFLATED_BYTES ? await sheetNames(bytes, members).catch(() => new Map<string, string>()) : null;
  if (names) {
    const biggest = members.filter((m) => WORKSHEET_MEMBER.test(m.name)).sort((a, b) => b.size - a.size)[0];
    const which = biggest ? `シート「${sheetLabel(names, biggest.name)}」を含め、` : '';
    throw new WorkbookLoadError(`${which}ファイルを展開すると ${formatBytes(MAX_WORKBOOK_INFLATED_BYTES)} を超えるため読み込めません。`);
  }
  const sheetNameMap = await sheetNames(bytes, members);
  let cells = 0;
  for (const member of members) {
    const data = memberData(bytes, member);
    if (!WORKSHEET_MEMBER.test(member.name)) {
      await checkInflatedSize(data, member);
      continue;
    }
    const scan = new SheetScan();
    await checkInflatedSize(data, member, (piece) => {
      scan.feed(piece);
      if (scan.highestRow > MAX_SHEET_ROWS) {
        throw new WorkbookLoadError(
          `シート「${sheetLabel(sheetNameMap, member.name)}」の行が多すぎるため読み込めません（読み込めるのは1シート ${MAX_SHEET_ROWS.toLocaleString('ja-JP')} 行までです）。`,
        );
      }
      if (cells + scan.cells > MAX_WORKBOOK_CELLS) {
        throw new WorkbookLoadError(
          `シート「${sheetLabel(sheetNameMap, member.name)}」までのセルが多すぎるため読み込めません（読み込めるのはファイル全体で ${MAX_WORKBOOK_CELLS.toLocaleString('ja-JP')} セルまでです）。`,
        );
      }
    });
    cells += scan.cells;
  }
  try {
    return await excelLoad(bytes);
  } catch {
    // Some writers (openpyxl among them) give package-absolute relationship
    // targets and keep cell notes where ExcelJS does not look for them, and
    // ExcelJS then fails: retry with relative targets and the notes moved to
    // where ExcelJS reads them (a marked return workbook keeps the prime's own
    // notes and adds its lines after them).
    const relative = await withRelativeTargets(bytes);
    if (relative) {
      try {
        return await excelLoad(relative);
      } catch {
        // Reported below.
      }
    }
    throw new WorkbookLoadError(WORKBOOK_UNREADABLE);
  }
}

async function excelLoad(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(bytes.slice().buffer);
  return workbook;
}

const SPREADSHEET_DRAWING_NS = 'http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing';

/**
 * A drawing part written with the spreadsheet-drawing namespace as the
 * default one (`<wsDr xmlns="…">`), rewritten with the `xdr:` prefix that
 * ExcelJS looks for by name; the same text when it already has it.
 */
function prefixedDrawing(text: string): string {
  if (!new RegExp(`<wsDr\\b[^>]*\\sxmlns="${SPREADSHEET_DRAWING_NS}"`, 'u').test(text)) return text;
  return text.replace(/<(\/?)([A-Za-z][\w.-]*)(?=[\s/>])/gu, '<$1xdr:$2').replace(`xmlns="${SPREADSHEET_DRAWING_NS}"`, `xmlns:xdr="${SPREADSHEET_DRAWING_NS}"`);
}

/** ExcelJS reads cell notes only from these members. */
const EXCEL_COMMENTS = /^xl\/comments\d+\.xml$/u;
const EXCEL_VML = /^xl\/drawings\/vmlDrawing\d+\.vml$/u;
const NOTE_RELATIONSHIP = /<Relationship\b[^>]*\/relationships\/(comments|vmlDrawing)"[^>]*\/>/gu;

/** A worksheet relationship's target as a member name ("/xl/comments/comment1.xml", "../comments1.xml"). */
function memberOfTarget(target: string): string {
  if (target.startsWith('/')) return target.slice(1);
  const parts = ['xl', 'worksheets'];
  for (const p of target.split('/')) {
    if (p === '..') parts.pop();
    else if (p !== '.') parts.push(p);
  }
  return parts.join('/');
}

/**
 * A note text written as one plain run (`<text><t>…</t></text>`, as openpyxl
 * does) rewritten as a rich-text run, the only form ExcelJS reads.
 */
function noteRuns(text: string): string {
  return text.replace(/<text>\s*(<t\b[^>]*>[\s\S]*?<\/t>)\s*<\/text>/gu, '<text><r>$1</r></text>');
}

/**
 * The archive with worksheet and drawing relationship targets such as
 * "/xl/…" made relative, drawings given the element prefix ExcelJS expects,
 * and cell notes (and their drawings) moved to the members ExcelJS reads;
 * null when nothing had to change.
 */
async function withRelativeTargets(bytes: Uint8Array): Promise<Uint8Array | null> {
  try {
    const zip = await JSZip.loadAsync(bytes);
    const taken = new Set(Object.keys(zip.files));
    const freeName = (make: (n: number) => string): string => {
      let n = 1;
      while (taken.has(make(n))) n += 1;
      taken.add(make(n));
      return make(n);
    };
    let changed = false;
    for (const name of Object.keys(zip.files)) {
      const rels = /^xl\/(?:worksheets|drawings)\/_rels\/[^/]+\.rels$/u.test(name);
      const drawing = /^xl\/drawings\/[^/]+\.xml$/u.test(name);
      if (!rels && !drawing) continue;
      const text = await zip.file(name)!.async('string');
      let fixed = text;
      if (drawing) fixed = prefixedDrawing(text);
      else {
        const moves: { from: string; rel: string; to: string; target: string }[] = [];
        for (const m of text.matchAll(NOTE_RELATIONSHIP)) {
          const target = attribute(m[0], 'Target');
          if (target === null) continue;
          const from = memberOfTarget(target);
          const comments = m[1] === 'comments';
          if ((comments ? EXCEL_COMMENTS : EXCEL_VML).test(from) || !zip.file(from)) continue;
          const to = freeName((n) => (comments ? `xl/comments${n}.xml` : `xl/drawings/vmlDrawing${n}.vml`));
          moves.push({ from, rel: m[0], to, target: `../${to.slice('xl/'.length)}` });
        }
        for (const move of moves) {
          const data = await zip.file(move.from)!.async('string');
          zip.remove(move.from);
          zip.file(move.to, move.to.endsWith('.xml') ? noteRuns(data) : data);
          fixed = fixed.replace(move.rel, move.rel.replace(/Target="[^"]*"/u, `Target="${move.target}"`));
        }
        fixed = fixed.replace(/Target="\/xl\//gu, 'Target="../');
      }
      if (fixed !== text) {
        zip.file(name, fixed);
        changed = true;
      }
    }
    return changed ? await zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE' }) : null;
  } catch {
    return null;
  }
}

/**
 * A second, independent workbook with the same sheets, rows, cells, styles
 * and merges as a loaded one, built from its model instead of parsing the
 * file again (a tenth of the time). Readers that create empty rows and cells
 * as they look work on the copy, so the loaded workbook stays as the file had
 * it. ExcelJS's model leaves out rows that hold no cell and no height, and
 * names merges differently from what it reads back: both are put back.
 * Merge ranges are not checked again against each other (see below).
 */
export function copyWorkbook(workbook: ExcelJS.Workbook): ExcelJS.Workbook {
  type RowModel = { number: number; cells: unknown[] } & Record<string, unknown>;
  type SheetModel = { rows: RowModel[]; merges?: string[]; mergeCells?: string[] } & Record<string, unknown>;
  const model = workbook.model as unknown as { worksheets: SheetModel[]; sheets: SheetModel[] } & Record<string, unknown>;
  const sheets = workbook.worksheets;
  const worksheets = model.worksheets.map((m, i) => {
    const sheet = sheets[i];
    const rows: RowModel[] = [];
    for (let r = 1; r <= sheet.rowCount; r++) {
      const row = sheet.findRow(r);
      if (!row) continue;
      const kept = (row as unknown as { model: RowModel | null }).model;
      rows.push(
        kept ?? {
          cells: [],
          number: r,
          min: 0,
          max: 0,
          height: row.height,
          style: (row as unknown as { style: unknown }).style,
          hidden: row.hidden,
          outlineLevel: row.outlineLevel,
          collapsed: row.collapsed,
        },
      );
    }
    return { ...m, rows, mergeCells: [] };
  });
  const copy = new ExcelJS.Workbook();
  copy.model = structuredClone({ ...model, worksheets, sheets: worksheets }) as unknown as ExcelJS.WorkbookModel;
  // ExcelJS checks each new merge against every merge made before it, which
  // makes a form of a few thousand merged blocks as slow to copy as to parse.
  // These ranges come from a loaded workbook, where they were checked
  // already: each is made against an empty list, and the lists joined.
  copy.worksheets.forEach((sheet, i) => {
    const merged = sheet as unknown as { _merges: Record<string, unknown> };
    const all: Record<string, unknown> = {};
    for (const range of model.worksheets[i].merges ?? []) {
      merged._merges = {};
      sheet.mergeCellsWithoutStyle(range);
      Object.assign(all, merged._merges);
    }
    merged._merges = all;
  });
  return copy;
}
