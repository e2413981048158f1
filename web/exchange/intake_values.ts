// Reading the values that people type into spreadsheet forms: choice words
// written in many ways, yes/no flags, work marks and dates. The intake sheet
// and the readers of other prime contractors' forms share these rules, so a
// value reads the same whichever form it came in.
import { normalizeDate } from '../data/dates';
import { cellText, labelKey } from '../data/cells';

/** A label's folded form: its text without "＊", "*" and white space (of either width). */
export function foldLabel(value: unknown): string {
  return labelKey(value);
}

/** Pairs of (text to look for, value it stands for), tried in order. */
export type PatternList = readonly (readonly [pattern: string, value: string])[];

/**
 * The value of the first pattern (in list order) found in the text; the text
 * itself when none is found; empty text for blank input.
 */
export function matchPattern(text: string, patterns: PatternList): string {
  const s = text.trim();
  if (s === '') return '';
  for (const [pattern, value] of patterns) {
    if (s.includes(pattern)) return value;
  }
  return s;
}

export const LICENSE_TYPE_PATTERNS: PatternList = [
  ['特', '特定'],
  ['般', '一般'],
];

export const INSURANCE_STATUS_PATTERNS: PatternList = [
  ['適用除外', '適用除外'],
  ['除外', '適用除外'],
  ['未', '未加入'],
  ['無', '未加入'],
  ['なし', '未加入'],
  ['×', '未加入'],
  ['加入', '加入'],
  ['有', '加入'],
  ['あり', '加入'],
  ['済', '加入'],
  ['○', '加入'],
  ['〇', '加入'],
];

export const ENGINEER_EXCLUSIVE_PATTERNS: PatternList = [
  ['非', '非専任'],
  ['専任', '専任'],
];

export const SPECIFIC_SPECIALTY_PATTERNS: PatternList = [
  ['非', '非該当'],
  ['無', '非該当'],
  ['なし', '非該当'],
  ['該当', '該当'],
  ['有', '該当'],
  ['あり', '該当'],
];

export const FOREIGN_WORKER_STATUS_PATTERNS: PatternList = [
  ['無', '無'],
  ['なし', '無'],
  ['いない', '無'],
  ['有', '有'],
  ['あり', '有'],
  ['いる', '有'],
];

export const HEALTH_INSURANCE_TYPE_PATTERNS: PatternList = [
  ['適用除外', '適用除外'],
  ['除外', '適用除外'],
  ['協会', '協会けんぽ'],
  ['建設', '建設国保'],
  ['組合', '組合健保'],
  ['国民健康', '国民健康保険'],
  ['国保', '国民健康保険'],
];

export const PENSION_TYPE_PATTERNS: PatternList = [
  ['適用除外', '適用除外'],
  ['除外', '適用除外'],
  ['厚生', '厚生年金'],
  ['国民', '国民年金'],
];

export const QUALIFICATION_TYPE_PATTERNS: PatternList = [
  ['免許', '免許'],
  ['講習', '技能講習'],
  ['特別', '特別教育'],
];

export const WORK_CATEGORY_PATTERNS: PatternList = [
  ['ライフ', 'ライフライン・設備'],
  ['設備', 'ライフライン・設備'],
  ['土木', '土木'],
  ['建築', '建築'],
];

/** "女" or exactly f → 女; "男" or exactly m → 男; anything else as written. */
export function readGender(text: string): string {
  const s = text.trim();
  if (s.includes('女') || s.toLowerCase() === 'f') return '女';
  if (s.includes('男') || s.toLowerCase() === 'm') return '男';
  return s;
}

const BLOOD_TYPES = ['A', 'B', 'O', 'AB'];

/** Full-width letters made half-width, "型" dropped, upper case; kept as written unless a blood type results. */
export function readBloodType(text: string): string {
  const s = text.trim();
  const folded = s
    .replace(/[ＡＢＯ]/gu, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0))
    .replace(/型/gu, '')
    .trim()
    .toUpperCase();
  return BLOOD_TYPES.includes(folded) ? folded : s;
}

/** "特定技能" and "1号"/"2号" (1, １ or 一) in either order → the listed status; else as written. */
export function readResidenceStatus(text: string): string {
  const s = text.trim();
  if (!s.includes('特定技能')) return s;
  if (/[1１一]号/u.test(s)) return '特定技能1号';
  if (/[2２二]号/u.test(s)) return '特定技能2号';
  return s;
}

function flagWord(text: string): string {
  return text.normalize('NFKC').replace(/\s/gu, '').toLowerCase();
}

const FLAG_NO_WORDS: readonly string[] = ['なし', '無', '無し', '未加入', '非加入', '加入なし', '×', '✕', 'いいえ', 'no', 'false', '0'];
const FLAG_YES_WORDS: readonly string[] = ['あり', '有', '有り', '加入', '加入済', '加入済み', '済', '○', '〇', '◯', 'はい', 'yes', 'true', '1'];

const FLAG_NO = new Set(FLAG_NO_WORDS.map(flagWord));
const FLAG_YES = new Set(FLAG_YES_WORDS.map(flagWord));

export interface FlagReading {
  value: 0 | 1;
  /** Empty text. */
  blank: boolean;
  /** Text outside both word lists: `value` is the default. */
  unreadable: boolean;
}

/** A yes/no flag cell: blank and unreadable text give the default. */
export function readFlag(text: string, fallback: 0 | 1): FlagReading {
  const word = flagWord(text);
  if (word === '') return { value: fallback, blank: true, unreadable: false };
  if (FLAG_NO.has(word)) return { value: 0, blank: false, unreadable: false };
  if (FLAG_YES.has(word)) return { value: 1, blank: false, unreadable: false };
  return { value: fallback, blank: false, unreadable: true };
}

const WORK_MARK_NO_WORDS: readonly string[] = ['×', '✕', '✖', 'x', 'ー', '-', '―', 'なし', '無', '無し', 'いいえ', 'no', 'n', '0'];
const WORK_MARK_YES_WORDS: readonly string[] = ['○', '〇', '◯', '●', 'o', '行う', 'あり', '有', '有り', 'はい', 'yes', 'y', '1', '✓', '✔', '☑', '✅', 'レ'];

const MARK_NO = new Set(WORK_MARK_NO_WORDS.map(flagWord));
const MARK_YES = new Set(WORK_MARK_YES_WORDS.map(flagWord));

/** A mark in a "do you do this work" column. */
export function readWorkMark(text: string): 'blank' | 'yes' | 'no' | 'unreadable' {
  const word = flagWord(text);
  if (word === '') return 'blank';
  if (MARK_NO.has(word)) return 'no';
  if (MARK_YES.has(word)) return 'yes';
  return 'unreadable';
}

const NO_WORDS = ['なし', '無', 'しない', 'いいえ', '×'];
const YES_WORDS = ['あり', '有', 'する', 'はい', '○', '〇'];

/**
 * A planned-or-not answer reduced to "あり"/"なし". The test for "なし" comes
 * first, so a text such as 有無 reads as "なし"; empty stays empty and any
 * other text stays as written.
 */
export function reducePlannedAnswer(value: unknown): string {
  const s = scalarText(value).trim();
  if (s === '') return '';
  if (NO_WORDS.some((w) => s.includes(w)) || s.endsWith('ない') || s.toLowerCase() === 'no') return 'なし';
  if (YES_WORDS.some((w) => s.includes(w)) || s.toLowerCase() === 'yes') return 'あり';
  return s;
}

/** Text of a JSON or cell scalar; empty for null, undefined and non-scalars. */
export function scalarText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

/** Spreadsheet serial day of 1970-01-01. */
const SERIAL_EPOCH = 25_569;
const DAY_MS = 86_400_000;

/** The raw value behind a formula cell. */
function cellResult(value: unknown): unknown {
  if (value && typeof value === 'object' && !(value instanceof Date)) {
    const v = value as Record<string, unknown>;
    if ('formula' in v || 'sharedFormula' in v) return v.result;
  }
  return value;
}

/**
 * Reads dates from cells and collects a warning for each one it cannot read.
 * One reader serves one read of a workbook.
 */
export class DateReader {
  readonly warnings: string[] = [];

  /** "YYYY-MM-DD", or empty text (blank cell, or unreadable with a warning naming the place). */
  read(value: unknown, place: string): string {
    const raw = cellResult(value);
    if (raw instanceof Date) return cellText(raw);
    if (typeof raw === 'number') {
      if (Number.isFinite(raw) && raw > 60 && raw < 80_000) {
        return cellText(new Date((Math.floor(raw) - SERIAL_EPOCH) * DAY_MS));
      }
      this.warnings.push(`${place}「${raw}」を日付として読めないため空欄にしました`);
      return '';
    }
    const text = cellText(raw);
    if (text === '') return '';
    const iso = normalizeDate(text);
    if (iso === null || iso === '') {
      this.warnings.push(`${place}「${text}」を日付として読めないため空欄にしました`);
      return '';
    }
    return iso;
  }
}
