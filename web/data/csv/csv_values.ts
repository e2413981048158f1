// Reading single CSV values: dates, career-system ids and yes/no words, each
// with the note that tells the user what was done with a doubtful value.
import { digitsOnly } from '../ccus';
import { normalizeDate } from '../dates';
import { ui, type UiText } from '../../core/terminology';

export interface CsvValue {
  value: string;
  note: UiText | null;
}

/** A date cell as "YYYY-MM-DD"; unreadable: kept as written or blanked, with a note either way. */
export function readCsvDate(value: string | undefined, line: number, label: string, keepUnreadable: boolean): CsvValue {
  const raw = (value ?? '').trim();
  const normalized = normalizeDate(raw);
  if (normalized !== null) return { value: normalized, note: null };
  if (keepUnreadable) {
    return { value: raw, note: ui`行${line}: ${label}「${raw}」を日付として読めません（そのまま取り込みました。ダッシュボードに「日付を確認」と出ます）` };
  }
  return { value: '', note: ui`行${line}: ${label}「${raw}」を日付として読めないため空欄で取り込みました` };
}

const EXPONENT_FORM = /^\d(?:\.\d*)?e\+?\d+$/i;

/** A career-system id cell: its digits; an exponent form from a spreadsheet is dropped with a note. */
export function readCcusIdCell(value: string | undefined, line: number, label: string): CsvValue {
  const s = (value ?? '').normalize('NFKC').trim();
  if (EXPONENT_FORM.test(s)) {
    return {
      value: '',
      note: ui`行${line}: ${label}「${s}」は Excel で保存したときに崩れた形（指数表記）のため取り込んでいません。画面で 14 桁の番号を入れ直してください`,
    };
  }
  const digits = digitsOnly(s);
  if (digits !== '' && digits.length !== 14) {
    return { value: digits, note: ui`行${line}: ${label}「${s}」が 14 桁ではありません（そのまま取り込みました。番号を確かめてください）` };
  }
  return { value: digits, note: null };
}

const NO_WORDS = ['なし', '無', '無し', '未加入', '非加入', '加入なし', '×', '✕', 'いいえ', 'no', 'false', '0'];
const YES_WORDS = ['あり', '有', '有り', '加入', '加入済', '加入済み', '済', '○', '〇', '◯', 'はい', 'yes', 'true', '1'];
const NO_KEYS = new Set(NO_WORDS.map((w) => w.normalize('NFKC').toLowerCase()));
const YES_KEYS = new Set(YES_WORDS.map((w) => w.normalize('NFKC').toLowerCase()));

/** true / false; null when empty (not given); 'unreadable' for any other word. */
export function parseYesNo(value: string | undefined): boolean | null | 'unreadable' {
  const key = (value ?? '').normalize('NFKC').replace(/\s+/gu, '').toLowerCase();
  if (key === '') return null;
  if (NO_KEYS.has(key)) return false;
  if (YES_KEYS.has(key)) return true;
  return 'unreadable';
}
