/**
 * Reading values as people fill other prime contractors' forms: choice lists
 * marked with ○, dates spread over cells or written in eras, tiers and flags.
 */
import type ExcelJS from 'exceljs';
import { parseEraDate } from '../data/dates';
import { normalizeCcusLevel } from '../data/ccus';
import { splitCompanyCell } from '../rules/name_keys';
import { cellText } from '../data/cells';
import { mergeRange } from './form_cells';
import { AGE_BOUNDS, type FormField } from './form_types';
import {
  ENGINEER_EXCLUSIVE_PATTERNS,
  FOREIGN_WORKER_STATUS_PATTERNS,
  HEALTH_INSURANCE_TYPE_PATTERNS,
  INSURANCE_STATUS_PATTERNS,
  LICENSE_TYPE_PATTERNS,
  PENSION_TYPE_PATTERNS,
  QUALIFICATION_TYPE_PATTERNS,
  SPECIFIC_SPECIALTY_PATTERNS,
  WORK_CATEGORY_PATTERNS,
  matchPattern,
  readBloodType,
  readFlag,
  readGender,
  readResidenceStatus,
  type PatternList,
} from './intake_values';

export interface ValueReading {
  value: string | number;
  uncertain: boolean;
  reviewReason?: string;
}

const FILLER = /^(?:[()年月日次歳齢〒―ー－_・./-]|令和|平成|昭和)*$/u;
const ERA_FILLER = /^(?:[()年月日次歳齢〒―ー－_・./-]|令和|平成|昭和|[RHSrhs])*$/u;
const COMPANY_KEYS = new Set(['company_name', 'first_company_name', 'parent_company_name', 'prime_name']);

function isDateKey(key: string): boolean {
  return key.endsWith('_date') || key.endsWith('_expiry');
}

const INSURANCE_OPTIONS = ['適用除外', '未加入', '加入', '有', '無'];
const MUTUAL_AID_OPTIONS = ['建退共', '中退共', 'その他', '未加入', '加入', '建', '中', '他', '有', '無'];

/** Option sets of marked choice cells, longest options first so that 未加入 is not read as 加入. */
const CHOICE_OPTIONS: Readonly<Record<string, readonly string[]>> = {
  health_insurance_status: INSURANCE_OPTIONS,
  pension_status: INSURANCE_OPTIONS,
  emp_insurance_status: INSURANCE_OPTIONS,
  employment_insurance: INSURANCE_OPTIONS,
  kentaikyo: MUTUAL_AID_OPTIONS,
  chutaikyo: MUTUAL_AID_OPTIONS,
  gender: ['男性', '女性', '男', '女'],
  engineer_exclusive: ['非専任', '専任'],
  specific_specialty_work: ['非該当', '該当', '有', '無'],
  foreign_worker_status: ['有', '無'],
  pension_type: ['厚生年金', '国民年金', '適用除外', '厚生', '国民'],
  health_insurance_type: ['協会けんぽ', '健康保険組合', '国民健康保険', '組合健保', '建設国保', '適用除外', '国保'],
};

const SLASH_CHOICE_KEYS = new Set([
  'license_type',
  'health_insurance_status',
  'pension_status',
  'emp_insurance_status',
  'gender',
  'health_insurance_type',
  'pension_type',
  'engineer_exclusive',
  'specific_specialty_work',
  'foreign_worker_status',
  'qualification_type',
  'work_category',
  'residence_status',
  'employment_insurance',
  'kentaikyo',
  'chutaikyo',
]);

const LEAD_MARKS = '○〇◯●◎✓✔☑■□☐';
const TRAIL_MARKS = '○〇◯●◎✓✔☑■';
const SLASH_MARKS = '○〇◯●◎✓✔☑';

/** How many options a token spells (0 when it is not made of options only). */
function optionCount(token: string, options: readonly string[]): number {
  if (token === '') return 0;
  if (options.includes(token)) return 1;
  for (const o of options) {
    if (token.startsWith(o)) {
      const rest = optionCount(token.slice(o.length), options);
      if (rest > 0) return rest + 1;
    }
  }
  return 0;
}

type ChoiceResult = { kind: 'none' } | { kind: 'value'; value: string } | { kind: 'uncertain' };

function readMarkedChoice(text: string, options: readonly string[]): ChoiceResult {
  const tokens = text.split(/[\s・/|、,]+/u).filter((t) => t !== '');
  let counted = 0;
  const marked: string[] = [];
  for (const raw of tokens) {
    const token = raw.replace(/[()（）[\]【】「」]/gu, '');
    if (token === '') continue;
    const lead = LEAD_MARKS.includes(token[0]) ? token[0] : '';
    let body = lead ? token.slice(1) : token;
    const trail = body !== '' && TRAIL_MARKS.includes(body[body.length - 1]) ? body[body.length - 1] : '';
    if (trail) body = body.slice(0, -1);
    if (options.includes(body)) {
      counted += 1;
      if ((lead !== '' && lead !== '□' && lead !== '☐') || trail !== '') marked.push(body);
      continue;
    }
    const n = !lead && !trail ? optionCount(body, options) : 0;
    if (n >= 2) {
      counted += n;
      continue;
    }
    return { kind: 'none' };
  }
  if (counted < 2) return { kind: 'none' };
  return marked.length === 1 ? { kind: 'value', value: marked[0] } : { kind: 'uncertain' };
}

const SLASH_WORDS = ['有', '無', '加入', '建', '中', '専任', '該当'];

function readSlashChoice(compact: string): ChoiceResult {
  if (!/[・／/]/u.test(compact) || !SLASH_WORDS.some((w) => compact.includes(w))) return { kind: 'none' };
  const marks = `[${SLASH_MARKS}]`;
  const markAt = new RegExp(`^[(（]?${marks}[)）]?|[(（]?${marks}[)）]?$`, 'u');
  const picked = compact
    .split(/[・／/]/u)
    .filter((p) => markAt.test(p))
    .map((p) => p.replace(new RegExp(`${marks}|[()（）]`, 'gu'), ''));
  return picked.length === 1 ? { kind: 'value', value: picked[0] } : { kind: 'uncertain' };
}

const NORMALISE_PATTERNS: Readonly<Record<string, PatternList>> = {
  license_type: LICENSE_TYPE_PATTERNS,
  health_insurance_status: INSURANCE_STATUS_PATTERNS,
  pension_status: INSURANCE_STATUS_PATTERNS,
  emp_insurance_status: INSURANCE_STATUS_PATTERNS,
  health_insurance_type: HEALTH_INSURANCE_TYPE_PATTERNS,
  pension_type: PENSION_TYPE_PATTERNS,
  engineer_exclusive: ENGINEER_EXCLUSIVE_PATTERNS,
  specific_specialty_work: SPECIFIC_SPECIALTY_PATTERNS,
  foreign_worker_status: FOREIGN_WORKER_STATUS_PATTERNS,
  qualification_type: QUALIFICATION_TYPE_PATTERNS,
  work_category: WORK_CATEGORY_PATTERNS,
};

const FLAG_KEYS = new Set(['employment_insurance', 'kentaikyo', 'chutaikyo']);

function normalised(key: string, text: string): string | number {
  const patterns = NORMALISE_PATTERNS[key];
  if (patterns) return matchPattern(text, patterns);
  if (key === 'gender') return readGender(text);
  if (key === 'residence_status') return readResidenceStatus(text);
  if (key === 'blood_type') return readBloodType(text);
  if (FLAG_KEYS.has(key)) {
    const flag = readFlag(text, 0);
    return flag.blank || flag.unreadable ? '' : flag.value;
  }
  if (key === 'ccus_id' || key === 'ccus_jigyousha_id') return text.replace(/\D/gu, '');
  if (key === 'ccus_level') return normalizeCcusLevel(text);
  return text;
}

const KANJI_DIGITS = '一二三四五六七八九十';

/** A number written in digits or as a kanji numeral 一–十. */
function numeralValue(text: string): number | null {
  if (/^\d+$/u.test(text)) return Number(text);
  const i = KANJI_DIGITS.indexOf(text);
  return text.length === 1 && i >= 0 ? i + 1 : null;
}

/** The value of a cell for a field key, by the rules of forms filled by hand. */
export function readFieldValue(key: string, raw: unknown, today: string = localToday()): ValueReading {
  const text = cellText(raw).normalize('NFKC').trim();
  const compact = text.replace(/\s/gu, '');
  if (key === 'first' || key === 'all') return { value: compact, uncertain: false };
  if (compact === '' || FILLER.test(compact)) {
    // A date that is only a formula still needs its result read below.
    if (!(isDateKey(key) && raw instanceof Date)) return { value: '', uncertain: false };
  }
  if (isDateKey(key) && ERA_FILLER.test(compact) && !(raw instanceof Date)) return { value: '', uncertain: false };
  if (COMPANY_KEYS.has(key)) {
    const name = splitCompanyCell(text).company_name;
    return { value: name, uncertain: name === '' };
  }
  if (isDateKey(key)) return readFormDate(key, raw, today);
  if (key === 'tier') {
    const m = /^\(?(\d+|[一二三四五六七八九十])\)?次?$/u.exec(compact);
    const n = m ? numeralValue(m[1]) : null;
    return n === null ? { value: '', uncertain: true } : { value: `${n}次`, uncertain: false };
  }
  const options = CHOICE_OPTIONS[key];
  if (options) {
    const choice = readMarkedChoice(text, options);
    if (choice.kind === 'value') return { value: finishChoice(key, choice.value), uncertain: false };
    if (choice.kind === 'uncertain') return { value: '', uncertain: true };
  }
  if (SLASH_CHOICE_KEYS.has(key)) {
    const choice = readSlashChoice(compact);
    if (choice.kind === 'value') return { value: finishChoice(key, choice.value), uncertain: false };
    if (choice.kind === 'uncertain') return { value: '', uncertain: true };
  }
  if ((key === 'kentaikyo' || key === 'chutaikyo') && ['建', '中', '他'].includes(compact)) {
    return { value: (key === 'kentaikyo' ? compact === '建' : compact === '中') ? 1 : 0, uncertain: false };
  }
  const value = normalised(key, text);
  return { value, uncertain: value === '' && text !== '' };
}

/** A marked option, as the intake sheet would read it (flags as 0/1). */
function finishChoice(key: string, option: string): string | number {
  if (key === 'kentaikyo' || key === 'chutaikyo') {
    if (option === '建' || option === '建退共') return key === 'kentaikyo' ? 1 : 0;
    if (option === '中' || option === '中退共') return key === 'chutaikyo' ? 1 : 0;
    if (option === '他' || option === 'その他') return 0;
  }
  const value = normalised(key, option);
  return value === '' ? option : value;
}

function pad(n: number): string {
  return String(n).padStart(2, '0');
}

export function localToday(): string {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Full years between two "YYYY-MM-DD" dates (negative when `to` is earlier); NaN when either is not a date. */
export function yearsBetween(from: string, to: string): number {
  const a = /^(\d{4})-(\d{2})-(\d{2})$/.exec(from);
  const b = /^(\d{4})-(\d{2})-(\d{2})$/.exec(to);
  if (!a || !b) return Number.NaN;
  let years = Number(b[1]) - Number(a[1]);
  if (Number(b[2]) * 100 + Number(b[3]) < Number(a[2]) * 100 + Number(a[3])) years -= 1;
  return years;
}

const SERIAL_EPOCH = 25_569;
const DAY_MS = 86_400_000;

function formulaResult(value: unknown): unknown {
  if (value && typeof value === 'object' && !(value instanceof Date)) {
    const v = value as Record<string, unknown>;
    if ('formula' in v || 'sharedFormula' in v) return v.result;
  }
  return value;
}

/**
 * Why a cell's content cannot be read at all: an error value (a failed
 * lookup such as #N/A hides what was meant to be there), or a formula saved
 * without its result (some programs write workbooks that way). Null otherwise.
 */
function unreadableCell(value: unknown): string | null {
  const v = formulaResult(value);
  if (v && typeof v === 'object' && 'error' in v) return `がエラー値（${String(v.error || '#N/A')}）のため読めませんでした`;
  if (v === undefined && value !== undefined) return 'の計算式の結果が保存されていないため読めませんでした';
  return null;
}

/** A date cell of a form, with the reason when it cannot be taken. */
export function readFormDate(key: string, value: unknown, today: string = localToday()): ValueReading {
  const noun = key === 'birth_date' ? '生年月日' : '日付';
  const fail = (reason: string): ValueReading => ({
    value: '',
    uncertain: true,
    reviewReason: `${noun}の欄${reason}。空欄にしました`,
  });
  const raw = formulaResult(value);
  let iso: string | null = null;
  if (raw instanceof Date) {
    iso = Number.isNaN(raw.getTime()) ? null : cellText(raw);
    if (iso === null) return fail('を日付として読めませんでした');
  } else if (typeof raw === 'number') {
    if (Number.isInteger(raw) && raw >= AGE_BOUNDS.yearOnlyMin && raw <= AGE_BOUNDS.yearOnlyMax) {
      return fail('は年だけの値のため、月日を含む日付として読めませんでした');
    }
    if (!Number.isFinite(raw) || raw <= 60 || raw >= 2_958_466) return fail('の数値を日付として読めませんでした');
    iso = cellText(new Date((Math.floor(raw) - SERIAL_EPOCH) * DAY_MS));
  } else {
    const text = cellText(raw).normalize('NFKC').trim();
    if (text === '') return { value: '', uncertain: false };
    const yearOnly = /^\d{4}$/.exec(text);
    if (yearOnly && Number(text) >= AGE_BOUNDS.yearOnlyMin && Number(text) <= AGE_BOUNDS.yearOnlyMax) {
      return fail('は年だけの値のため、月日を含む日付として読めませんでした');
    }
    iso = parseEraDate(text);
    if (!iso) return fail(/^[\d.]+$/.test(text) ? 'の数値を日付として読めませんでした' : 'を日付として読めませんでした');
  }
  if (key === 'birth_date') {
    const age = yearsBetween(iso, today);
    if (!(age >= AGE_BOUNDS.minAge && age <= AGE_BOUNDS.maxAge)) {
      return fail(`の日付から計算した年齢が確認範囲（${AGE_BOUNDS.minAge}〜${AGE_BOUNDS.maxAge}歳）外です`);
    }
  } else {
    const year = Number(iso.slice(0, 4));
    if (year < AGE_BOUNDS.minYear || year > AGE_BOUNDS.maxYear) {
      return fail(`の日付が確認範囲（${AGE_BOUNDS.minYear}〜${AGE_BOUNDS.maxYear}年）外です`);
    }
  }
  return { value: iso, uncertain: false };
}

const ERA_WORD = /^(?:令和|平成|昭和|[RHSrhs])$/u;
const SPLIT_PIECE = /^(令和|平成|昭和|[RHSrhs])?(\d{1,4}|元)?([年月日])?$/u;
const MAX_SPLIT_COLUMNS = 49;
const MAX_SPLIT_PIECES = 16;

export interface FieldSpecLike {
  key: string;
  labels: readonly string[];
  required: boolean;
}

function fieldOf(cell: ExcelJS.Cell, spec: FieldSpecLike, reading: ValueReading, splitDate = false): FormField {
  const field: FormField = {
    sheet: cell.worksheet.name,
    address: (cell.isMerged ? cell.master : cell).address,
    key: spec.key,
    label: spec.labels[0] ?? spec.key,
    required: spec.required,
    value: reading.value,
  };
  if (reading.uncertain) field.uncertain = true;
  if (reading.reviewReason) field.reviewReason = reading.reviewReason;
  if (splitDate) field.splitDate = true;
  return field;
}

function textAt(sheet: ExcelJS.Worksheet, row: number, col: number): { text: string; cell: ExcelJS.Cell } {
  const c = sheet.getCell(row, col);
  const master = c.isMerged ? c.master : c;
  return { text: cellText(master.value).normalize('NFKC').replace(/\s/gu, ''), cell: master };
}

/**
 * Reads the cell of a field; dates may be spread over neighbouring cells
 * (令和|6|年|4|月|1|日) or written as d.d.d beside an era cell.
 */
export function readCellField(spec: FieldSpecLike, cell: ExcelJS.Cell, lastColumn: number, today: string = localToday()): FormField {
  const master = cell.isMerged ? cell.master : cell;
  const sheet = master.worksheet;
  if (isDateKey(spec.key)) {
    const range = mergeRange(master);
    const own = textAt(sheet, range.row, range.col).text;
    if (/^\d{1,2}[./-]\d{1,2}[./-]\d{1,2}$/u.test(own) && range.col > 1) {
      const left = textAt(sheet, range.row, range.col - 1).text;
      if (ERA_WORD.test(left)) {
        const iso = parseEraDate(own, left);
        const reading = iso ? readFormDate(spec.key, iso, today) : readFormDate(spec.key, `${left}${own}`, today);
        return fieldOf(master, spec, reading, true);
      }
    }
    const pieces: string[] = [];
    const units: string[] = [];
    let digit = false;
    let col = range.col;
    const limit = Math.min(lastColumn, range.col + MAX_SPLIT_COLUMNS - 1);
    while (col <= limit && pieces.length < MAX_SPLIT_PIECES) {
      const { text, cell: c } = textAt(sheet, range.row, col);
      const r = mergeRange(c);
      col = Math.max(col, r.right) + 1;
      if (text === '') continue;
      const m = SPLIT_PIECE.exec(text);
      if (!m) break;
      pieces.push(text);
      if (m[2]) digit = true;
      if (m[3]) {
        units.push(m[3]);
        if (m[3] === '日') break;
      }
    }
    if (units.join('') === '年月日' && pieces.length > 1) {
      return fieldOf(master, spec, readFormDate(spec.key, pieces.join(''), today), true);
    }
    if (units.length > 0 && units.join('') !== '年月日' && pieces.length > 1) {
      return fieldOf(master, spec, { value: '', uncertain: digit }, true);
    }
  }
  const unreadable = unreadableCell(master.value);
  if (unreadable !== null) {
    return fieldOf(master, spec, { value: '', uncertain: true, reviewReason: `${spec.labels[0] ?? spec.key}の欄${unreadable}。空欄にしました` });
  }
  return fieldOf(master, spec, readFieldValue(spec.key, master.value, today));
}

// --- Tiers ------------------------------------------------------------------

const TIER_IN_TEXT = /(\d+|[一二三四五六七八九十])\)?次/u;

function tierField(cell: ExcelJS.Cell, n: number): FormField {
  return {
    sheet: cell.worksheet.name,
    address: (cell.isMerged ? cell.master : cell).address,
    key: 'tier',
    label: '次数',
    required: false,
    value: `${n}次`,
    derived: true,
  };
}

/** The tier written in a label such as 1次会社名, or in a number cell left of a 次 label. */
export function tierFromLabel(cell: ExcelJS.Cell): FormField | null {
  const text = cellText(cell.value).normalize('NFKC').replace(/\s/gu, '');
  const m = TIER_IN_TEXT.exec(text);
  if (m) {
    const n = numeralValue(m[1]);
    if (n !== null) return tierField(cell, n);
  }
  if (!text.includes('次')) return null;
  const range = mergeRange(cell);
  for (let col = range.col - 1; col >= Math.max(1, range.col - 4); col--) {
    const t = textAt(cell.worksheet, range.row, col).text;
    const hit = /^[(（]?(\d+|[一二三四五六七八九十])[)）]?次?$/u.exec(t);
    if (hit) {
      const n = numeralValue(hit[1]);
      if (n !== null) return tierField(cell, n);
    }
  }
  return null;
}

const TIER_HEADING = /^[(（【]?(\d+|[一二三四五六七八九十])次[)）】]?(?:下請負業者|下請業者|下請負人|業者|会社)?$/u;

/** The tier of a heading cell ending directly above the cell and spanning its column. */
export function tierAbove(cell: ExcelJS.Cell, cells: readonly ExcelJS.Cell[]): FormField | null {
  const range = mergeRange(cell);
  for (const c of cells) {
    const r = mergeRange(c);
    if (r.bottom !== range.row - 1 || r.col > range.col || r.right < range.col) continue;
    const m = TIER_HEADING.exec(cellText(c.value).normalize('NFKC').replace(/\s/gu, ''));
    const n = m ? numeralValue(m[1]) : null;
    if (n !== null) return tierField(cell, n);
  }
  return null;
}
