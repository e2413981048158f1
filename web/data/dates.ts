// Dates are stored as "YYYY-MM-DD" text in local time, '' for none. Users and
// received documents write them in many ways (Western separators, eight
// digits, Japanese era dates, full-width digits, stamps with a time); these
// functions turn every accepted form into the stored one and refuse dates that
// do not exist or lie outside their era.

interface Era {
  name: '令和' | '平成' | '昭和';
  letter: 'R' | 'H' | 'S';
  /** Western year = base + era year. */
  base: number;
  first: string;
  last: string | null;
}

const ERAS: readonly Era[] = [
  { name: '令和', letter: 'R', base: 2018, first: '2019-05-01', last: null },
  { name: '平成', letter: 'H', base: 1988, first: '1989-01-08', last: '2019-04-30' },
  { name: '昭和', letter: 'S', base: 1925, first: '1926-12-25', last: '1989-01-07' },
];

function eraOf(token: string): Era | undefined {
  const upper = token.toUpperCase();
  return ERAS.find((e) => e.name === token || e.letter === upper);
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

function formatYmd(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day)}`;
}

/** The local date of the moment as "YYYY-MM-DD". */
export function todayIso(moment: Date = new Date()): string {
  return formatYmd(moment.getFullYear(), moment.getMonth() + 1, moment.getDate());
}

/**
 * True when year, month and day name a day of the proleptic Gregorian
 * calendar. Years below 100 are refused: the platform's date constructor
 * would read them as 1900 and later.
 */
export function isRealDate(year: number, month: number, day: number): boolean {
  if (!Number.isInteger(year) || !Number.isInteger(month) || !Number.isInteger(day)) return false;
  if (year < 100) return false;
  const d = new Date(Date.UTC(year, month - 1, day));
  return d.getUTCFullYear() === year && d.getUTCMonth() === month - 1 && d.getUTCDate() === day;
}

const TRAILING_TIME = /(?:\s+|T)\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?$/;
const WESTERN = /^(\d{4})[-/.年](\d{1,2})[-/.月](\d{1,2})日?$/;
const EIGHT_DIGITS = /^(\d{4})(\d{2})(\d{2})$/;
const ERA_DATE = /^(令和|平成|昭和|[RHSrhs])(元|\d{1,2})[年./-](\d{1,2})[月./-](\d{1,2})日?$/;

function cleanText(text: string | null | undefined): string {
  return (text ?? '')
    .normalize('NFKC')
    .trim()
    .replace(/[０-９]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xff10 + 0x30))
    .replace(/／/g, '/')
    .replace(/．/g, '.')
    .replace(/－/g, '-');
}

/**
 * Any accepted notation → "YYYY-MM-DD"; blank text → ""; text that is not an
 * accepted, real date (or an era date outside its era) → null.
 */
export function normalizeDate(text: string | null | undefined): string | null {
  let s = cleanText(text);
  s = s.replace(TRAILING_TIME, '');
  s = s.replace(/\s+/g, '');
  if (s === '') return '';

  let year: number;
  let month: number;
  let day: number;
  let era: Era | undefined;
  const western = WESTERN.exec(s) ?? EIGHT_DIGITS.exec(s);
  if (western) {
    year = Number(western[1]);
    month = Number(western[2]);
    day = Number(western[3]);
  } else {
    const m = ERA_DATE.exec(s);
    if (!m) return null;
    era = eraOf(m[1]);
    if (!era) return null;
    const eraYear = m[2] === '元' ? 1 : Number(m[2]);
    if (eraYear < 1) return null;
    year = era.base + eraYear;
    month = Number(m[3]);
    day = Number(m[4]);
  }
  if (!isRealDate(year, month, day)) return null;
  const iso = formatYmd(year, month, day);
  if (era && (iso < era.first || (era.last !== null && iso > era.last))) return null;
  return iso;
}

const BARE_DATE = /^\d{1,2}[./年-]\d{1,2}[./月-]\d{1,2}日?$/;

/**
 * Like `normalizeDate`, but a bare date without an era (such as 8.4.1) is read
 * in the era of the hint (令和, 平成, 昭和 or R, H, S); without a usable hint
 * such a date gives null. The letter O and 〇 are read as zero.
 */
export function parseEraDate(text: string | null | undefined, eraHint?: string | null): string | null {
  const s = (text ?? '').normalize('NFKC').replace(/[Oo〇]/g, '0');
  const compact = s.replace(/\s+/g, '');
  if (BARE_DATE.test(compact)) {
    const hint = (eraHint ?? '').normalize('NFKC').trim();
    if (!/^(令和|平成|昭和|[RHSrhs])$/.test(hint)) return null;
    return normalizeDate(hint + compact);
  }
  return normalizeDate(s);
}

/** Local midnight of the normalised date, or null. */
export function parseLocalDate(text: string | null | undefined): Date | null {
  const iso = normalizeDate(text);
  if (!iso) return null;
  const [y, m, d] = iso.split('-').map(Number);
  return new Date(y, m - 1, d);
}

/** Local midnight one calendar year after the date (29 February gives 1 March), or null. */
export function oneYearAfter(text: string | null | undefined): Date | null {
  const date = parseLocalDate(text);
  if (!date) return null;
  date.setFullYear(date.getFullYear() + 1);
  return date;
}

function midnight(moment: Date): Date {
  return new Date(moment.getFullYear(), moment.getMonth(), moment.getDate());
}

/** True when a year has passed since the date on today's date; false when the text is no date. */
export function isYearPassed(text: string | null | undefined, today: Date = new Date()): boolean {
  const after = oneYearAfter(text);
  if (!after) return false;
  return midnight(today).getTime() >= after.getTime();
}

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function daysInMonth(year: number, month: number): number {
  return month === 2 && isLeapYear(year) ? 29 : MONTH_DAYS[month - 1];
}

/** The date moved by whole years, the day limited to the month's last day (29 February + 1 → 28 February); "" for blank or no date. */
export function addYears(text: string | null | undefined, years: number): string {
  const iso = normalizeDate(text);
  if (!iso) return '';
  const [y, m, d] = iso.split('-').map(Number);
  const year = y + Math.trunc(years);
  return formatYmd(year, m, Math.min(d, daysInMonth(year, m)));
}

export function addOneYear(text: string | null | undefined): string {
  return addYears(text, 1);
}

export interface ExpiryNoteOptions {
  /** Mark text that is not a date at all with " ※日付を確認". */
  flagUnreadable?: boolean;
}

const DAY_MS = 24 * 60 * 60 * 1000;

/**
 * The text with a note on its expiry relative to the reference date:
 * expired, expiring today, or expiring within 30 days.
 */
export function expiryNote(text: string | null | undefined, reference: string | Date, options: ExpiryNoteOptions = {}): string {
  const trimmed = (text ?? '').trim();
  if (trimmed === '') return trimmed;
  const date = normalizeDate(trimmed);
  const ref = typeof reference === 'string' ? normalizeDate(reference) : todayIso(reference);
  if (!date || !ref) {
    return date === null && options.flagUnreadable ? `${trimmed} ※日付を確認` : trimmed;
  }
  if (date < ref) return `${trimmed} ※期限切れ`;
  const days = Math.round((parseLocalDate(date)!.getTime() - parseLocalDate(ref)!.getTime()) / DAY_MS);
  if (days === 0) return `${trimmed} ※本日満了`;
  if (days >= 1 && days <= 30) return `${trimmed} ※${days}日後に満了`;
  return trimmed;
}
