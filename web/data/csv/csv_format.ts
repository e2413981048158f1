import { ui, type UiText, wording } from '../../core/terminology';
// The CSV files of companies, workers and qualifications: their columns, the
// header names accepted on import, the cell guard, and reading a file's text
// into mapped rows. No host access here, so every rule can be tested alone.

export const COMPANY_CSV_HEADERS = [
  '会社名',
  '代表者',
  '郵便番号',
  '住所',
  '電話番号',
  'FAX',
  '建設業許可番号',
  '許可種別',
  '許可期限',
  '労働保険番号',
  '社会保険番号',
  '建退共番号',
  '決算月',
  'CCUS事業者ID',
] as const;

export const WORKER_CSV_HEADERS = [
  '姓',
  '名',
  '姓（カナ）',
  '名（カナ）',
  '所属会社',
  '生年月日',
  '性別',
  '郵便番号',
  '住所',
  '電話番号',
  '血液型',
  '緊急連絡先',
  '緊急連絡先電話',
  '健康診断日',
  '健康保険種別',
  '年金種別',
  '雇用保険(あり/なし)',
  '職種',
  'CCUS技能者ID',
  'CCUS能力評価レベル',
  'CCUSカード有効期限',
  '経験年数',
  '建退共(有/無)',
  '中退共(有/無)',
  '退職日',
  '社会保険の適用除外の理由',
] as const;

export const QUALIFICATION_CSV_HEADERS = [
  '作業員姓',
  '作業員名',
  '資格名',
  '資格種別(免許/技能講習/特別教育/その他)',
  '取得日',
  '有効期限',
  '証明書番号',
  '生年月日',
  '所属会社',
] as const;

export type CsvImportKind = 'companies' | 'workers' | 'qualifications';

export interface CsvImportKindInfo {
  kind: CsvImportKind;
  label: string;
  headers: readonly string[];
  /** The first `required` headers must be present. */
  required: number;
}

export const CSV_IMPORT_KINDS: readonly CsvImportKindInfo[] = [
  { kind: 'companies', label: '会社', headers: COMPANY_CSV_HEADERS, required: 2 },
  { kind: 'workers', label: '作業員', headers: WORKER_CSV_HEADERS, required: 6 },
  { kind: 'qualifications', label: '資格', headers: QUALIFICATION_CSV_HEADERS, required: 3 },
];

export function csvKindInfo(kind: CsvImportKind): CsvImportKindInfo {
  return CSV_IMPORT_KINDS.find((k) => k.kind === kind)!;
}

/** Alternative header names, tried in this order; a target with "・" splits one column into two at a blank. */
export const CSV_HEADER_ALIASES: readonly { target: string; names: readonly string[] }[] = [
  { target: '会社名', names: ['会社名称', '企業名'] },
  { target: '代表者', names: ['代表者名'] },
  { target: '郵便番号', names: ['〒'] },
  { target: '電話番号', names: ['TEL', '電話'] },
  { target: 'FAX', names: ['FAX番号'] },
  { target: '姓', names: ['名字', '苗字'] },
  { target: '名', names: ['下の名前'] },
  { target: '姓（カナ）', names: ['姓フリガナ', '姓ふりがな', '姓カナ'] },
  { target: '名（カナ）', names: ['名フリガナ', '名ふりがな', '名カナ'] },
  { target: '姓・名', names: ['氏名', '名前'] },
  { target: '姓（カナ）・名（カナ）', names: ['フリガナ', 'ふりがな', 'カナ'] },
  { target: '作業員姓', names: ['姓', '作業員の姓'] },
  { target: '作業員名', names: ['名', '作業員の名'] },
  { target: '作業員姓・作業員名', names: ['作業員氏名', '氏名', '名前'] },
  { target: '所属会社', names: ['所属会社名', '勤務先'] },
  { target: '生年月日', names: ['誕生日'] },
  { target: '健康保険種別', names: ['健康保険', '健康保険の種類'] },
  { target: '年金種別', names: ['年金', '年金の種類'] },
  { target: '雇用保険(あり/なし)', names: ['雇用保険'] },
  { target: '建退共(有/無)', names: ['建退共'] },
  { target: '中退共(有/無)', names: ['中退共'] },
  { target: '資格種別(免許/技能講習/特別教育/その他)', names: ['資格種別', '資格の種類'] },
];

/** The comparable form of a header: NFKC, no white space, no (必須)(任意)(西暦) notes, lower case. */
export function csvHeaderKey(header: string): string {
  return header
    .normalize('NFKC')
    .replace(/\s+/gu, '')
    .replace(/\((?:必須|任意|西暦)\)/gu, '')
    .toLowerCase();
}

const GUARDED_FIRST = /^[=+\-@\t\r]/;

/** One CSV field: formula-like text gets a leading "'", text with , " or a line break is quoted. */
export function csvCell(value: unknown): string {
  let s = value === null || value === undefined ? '' : String(value);
  if (GUARDED_FIRST.test(s)) s = `'${s}`;
  if (/[",\n\r]/.test(s)) s = `"${s.replace(/"/g, '""')}"`;
  return s;
}

/** Header line and rows, fields joined by ",", lines by CR LF, no break after the last line. */
export function csvText(headers: readonly string[], rows: readonly (readonly unknown[])[]): string {
  return [headers, ...rows].map((row) => row.map(csvCell).join(',')).join('\r\n');
}

/** Undoes the export's cell guard: a "'" before one of the guarded first characters. */
export function unguardCell(value: string): string {
  return value.startsWith("'") && GUARDED_FIRST.test(value.slice(1)) ? value.slice(1) : value;
}

/** A failure that refuses the whole file; its text is shown as the import's one error. */
export class CsvRefusal extends Error {
  /** The message ready to be shown: wording folded, the file's values as they are. */
  readonly text: UiText;
  constructor(text: UiText) {
    super(text);
    this.text = text;
    this.name = 'CsvRefusal';
  }
}

export const GARBLED_MESSAGE =
  '文字化けしているため取り込んでいません（文字コードが読めません）。Excel で開いて「CSV UTF-8（コンマ区切り）」か「CSV（コンマ区切り）」を選んで保存し直してください。';
export const NO_DATA_MESSAGE = 'データ行がありません';

function strictDecode(label: string, bytes: Uint8Array): string | null {
  try {
    return new TextDecoder(label, { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    return null;
  }
}

/**
 * The texts a file's bytes may stand for, most likely first: a byte-order mark
 * decides alone; otherwise every strict decoding among UTF-8, Shift_JIS and
 * EUC-JP that succeeds; when none does, the lenient Shift_JIS reading.
 */
export function decodeCsvCandidates(bytes: Uint8Array): string[] {
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return [new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes.subarray(3))];
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return [new TextDecoder('utf-16le', { ignoreBOM: true }).decode(bytes.subarray(2))];
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return [new TextDecoder('utf-16be', { ignoreBOM: true }).decode(bytes.subarray(2))];
  const found: string[] = [];
  for (const label of ['utf-8', 'shift_jis', 'euc-jp']) {
    const text = strictDecode(label, bytes);
    if (text !== null && !found.includes(text)) found.push(text);
  }
  if (found.length === 0) found.push(new TextDecoder('shift_jis').decode(bytes));
  return found;
}

/**
 * Splits CSV text into records of trimmed fields. Quoted fields may hold
 * commas, doubled quotes and line breaks; CR LF or LF ends a record. A quote
 * that is never closed refuses the file, naming the record where it opened
 * (records are numbered as spreadsheets number rows, not as text lines).
 */
export function parseCsvRows(input: string): string[][] {
  const text = input.startsWith('\uFEFF') ? input.slice(1) : input;
  const rows: string[][] = [];
  let row: string[] = [];
  let field = '';
  let quoted = false;
  let quoteRecord = 0;
  let i = 0;
  const endField = () => {
    row.push(field.trim());
    field = '';
  };
  const endRow = () => {
    endField();
    rows.push(row);
    row = [];
  };
  while (i < text.length) {
    const c = text[i];
    if (quoted) {
      if (c === '"') {
        if (text[i + 1] === '"') {
          field += '"';
          i += 2;
          continue;
        }
        quoted = false;
      } else {
        field += c;
      }
      i++;
      continue;
    }
    if (c === '"') {
      quoted = true;
      quoteRecord = rows.length + 1;
    } else if (c === ',') {
      endField();
    } else if (c === '\n') {
      endRow();
    } else if (c === '\r' && text[i + 1] === '\n') {
      endRow();
      i++;
    } else {
      field += c;
    }
    i++;
  }
  if (quoted) throw new CsvRefusal(ui`行${quoteRecord}: 「"」で始まった値が閉じられていません。取り込んでいません。`);
  if (field !== '' || row.length > 0) endRow();
  return rows;
}

/** Where one file column goes: one kind column, or two when split at a blank. */
export interface CsvColumnTarget {
  targets: number[];
  split: boolean;
}

export interface CsvHeaderMapping {
  /** Per file column: its target, or null when ignored. */
  columns: (CsvColumnTarget | null)[];
  notices: string[];
  /** Kind columns that some file column fills. */
  present: Set<number>;
}

function targetFor(header: string, headers: readonly string[]): CsvColumnTarget | null {
  const key = csvHeaderKey(header);
  const own = headers.findIndex((h) => csvHeaderKey(h) === key);
  if (own >= 0) return { targets: [own], split: false };
  for (const alias of CSV_HEADER_ALIASES) {
    const parts = alias.target.split('・');
    const indexes = parts.map((p) => headers.indexOf(p));
    if (indexes.some((i) => i < 0)) continue;
    if (alias.names.some((n) => csvHeaderKey(n) === key)) return { targets: indexes, split: parts.length > 1 };
  }
  return null;
}

function mapHeaderCells(cells: readonly string[], info: CsvImportKindInfo): CsvHeaderMapping & { duplicate: string | null } {
  const columns: (CsvColumnTarget | null)[] = [];
  const notices: UiText[] = [];
  const present = new Set<number>();
  let duplicate: string | null = null;
  cells.forEach((header, index) => {
    const target = targetFor(header, info.headers);
    if (!target) {
      if (header !== '') notices.push(ui`無視する列: ${index + 1}列目「${header}」`);
      columns.push(null);
      return;
    }
    if (duplicate === null && target.targets.some((t) => present.has(t))) duplicate = header;
    target.targets.forEach((t) => present.add(t));
    columns.push(target);
    const names = target.targets.map((t) => info.headers[t]);
    if (target.split || csvHeaderKey(header) !== csvHeaderKey(names[0])) {
      notices.push(
        target.split
          ? ui`「${header}」を「${names.join('・')}」として読みました（姓と名を空白で分けます）`
          : ui`「${header}」を「${names.join('・')}」として読みました`,
      );
    }
  });
  return { columns, notices, present, duplicate };
}

function missingRequired(info: CsvImportKindInfo, present: Set<number>): string[] {
  return info.headers.slice(0, info.required).filter((_, i) => !present.has(i));
}

/** Maps the header row to the kind's columns; refuses duplicates and missing required columns. */
export function mapCsvHeaders(headerRow: readonly string[], kind: CsvImportKind): CsvHeaderMapping {
  const cells = [...headerRow];
  while (cells.length > 0 && csvHeaderKey(cells[cells.length - 1]) === '') cells.pop();
  const info = csvKindInfo(kind);
  const mapped = mapHeaderCells(cells, info);
  if (mapped.duplicate !== null) {
    throw new CsvRefusal(ui`1行目の見出しが重複しています（「${mapped.duplicate}」）。同じ項目を二重に読めないため取り込んでいません。`);
  }
  const missing = missingRequired(info, mapped.present);
  if (missing.length > 0) {
    const other = CSV_IMPORT_KINDS.find((k) => k.kind !== kind && missingRequired(k, mapHeaderCells(cells, k).present).length === 0);
    const prefix = other ? ui`これは${other.label}の CSV です。` : ui``;
    throw new CsvRefusal(
      ui`${prefix}1行目の見出しが${info.label}の CSV と違うため、取り込んでいません。見つからない必須列: 「${missing.join('・')}」。CSV形式ガイドを確認してください。`,
    );
  }
  return { columns: mapped.columns, notices: mapped.notices, present: mapped.present };
}

/** One data record of the file, mapped to the kind's columns. */
export interface CsvRow {
  /** Record number in the file, the header being 1. */
  line: number;
  /** Per kind column: the value, or undefined when the record ended before that column. */
  cells: (string | undefined)[];
  /** The record's width up to its last non-empty field. */
  width: number;
  /** Header width (after trailing empty headers were dropped). */
  headerWidth: number;
  allEmpty: boolean;
}

export interface CsvParsed {
  rows: CsvRow[];
  notices: string[];
  /** Kind columns the file has. */
  present: Set<number>;
}

/** Parses one decoded candidate text into mapped rows, or throws `CsvRefusal`. */
export function parseCsvText(text: string, kind: CsvImportKind): CsvParsed {
  if (text.includes('\uFFFD') || text.includes('\u0000')) throw new CsvRefusal(wording(GARBLED_MESSAGE));
  const records = parseCsvRows(text);
  if (records.length === 0) throw new CsvRefusal(wording(NO_DATA_MESSAGE));
  const mapping = mapCsvHeaders(records[0], kind);
  const headerWidth = mapping.columns.length;
  const size = csvKindInfo(kind).headers.length;
  const rows: CsvRow[] = [];
  records.slice(1).forEach((record, index) => {
    const line = index + 2;
    const cells: (string | undefined)[] = new Array<string | undefined>(size).fill(undefined);
    mapping.columns.forEach((target, col) => {
      if (!target || col >= record.length) return;
      const value = unguardCell(record[col]);
      if (!target.split) {
        cells[target.targets[0]] = value;
        return;
      }
      const trimmedValue = value.trim();
      const parts = trimmedValue === '' ? ['', ''] : trimmedValue.split(/\s+/u);
      if (parts.length !== 2) throw new CsvRefusal(ui`行${line}: 氏名・カナは姓と名を空白で分けてください。取り込んでいません。`);
      cells[target.targets[0]] = parts[0];
      cells[target.targets[1]] = parts[1];
    });
    let width = 0;
    record.forEach((v, i) => {
      if (v !== '') width = i + 1;
    });
    rows.push({ line, cells, width, headerWidth, allEmpty: width === 0 });
  });
  return { rows, notices: mapping.notices, present: mapping.present };
}

/** Parses the first candidate that reads without refusal; else the first candidate's refusal. */
export function parseCsvCandidates(candidates: readonly string[], kind: CsvImportKind): CsvParsed {
  let first: unknown = null;
  for (const text of candidates) {
    try {
      return parseCsvText(text, kind);
    } catch (e) {
      if (!(e instanceof CsvRefusal)) throw e;
      first ??= e;
    }
  }
  throw first instanceof Error ? first : new CsvRefusal(wording(NO_DATA_MESSAGE));
}

/** The error of a record wider than the header, or null when it fits. */
export function tooWideError(row: CsvRow): UiText | null {
  if (row.width <= row.headerWidth) return null;
  return ui`行${row.line}: 列が多すぎるため取り込んでいません（見出しは${row.headerWidth}列、この行は${row.width}列）。値の中に「,」があるときは、その値を「"」で囲んでください`;
}

/** The worker list's columns in order: what the import reads and the list export writes. */
export const WORKER_COLUMN_ORDER = [
  'last_name',
  'first_name',
  'last_name_kana',
  'first_name_kana',
  'company_name',
  'birth_date',
  'gender',
  'postal_code',
  'address',
  'phone',
  'blood_type',
  'emergency_contact',
  'emergency_phone',
  'health_check_date',
  'health_insurance_type',
  'pension_type',
  'employment_insurance',
  'occupation',
  'ccus_id',
  'ccus_level',
  'ccus_expiry',
  'experience_years',
  'kentaikyo',
  'chutaikyo',
  'retired_at',
  'insurance_exempt_reason',
] as const;
