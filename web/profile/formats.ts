// Small format checks of the company profile and the master data.

export interface IsoDate {
  year: number;
  month: number;
  day: number;
}

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

/** Only "YYYY-MM-DD" naming a day of the Gregorian calendar (year ≥ 1). */
export function parseIsoDate(value: unknown): IsoDate | null {
  if (typeof value !== 'string') return null;
  const m = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/.exec(value);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return { year, month, day };
}

/** Days since a fixed origin, for differences between calendar dates. */
export function dayNumber(d: IsoDate): number {
  // Proleptic Gregorian day count (1970-01-01 is 0), valid for every year ≥ 1.
  const y = d.month <= 2 ? d.year - 1 : d.year;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5) + d.day - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

/** 13 ASCII digits whose first digit is the check digit of the other twelve. */
export function isCorporateNumber(value: unknown): boolean {
  if (typeof value !== 'string' || !/^[0-9]{13}$/.test(value)) return false;
  const body = value.slice(1);
  let sum = 0;
  for (let n = 1; n <= 12; n++) {
    const digit = Number(body[12 - n]);
    sum += digit * (n % 2 === 1 ? 1 : 2);
  }
  return Number(value[0]) === 9 - (sum % 9);
}

/** The issue code of an invoice registration number, or null when it is sound. */
export function invoiceNumberIssue(value: string, entityType: string = 'corporation'): 'W_INVOICE_FORMAT' | 'W_INVOICE_CHECK' | null {
  if (!/^T[0-9]{13}$/.test(value)) return 'W_INVOICE_FORMAT';
  if (entityType === 'corporation' && !isCorporateNumber(value.slice(1))) return 'W_INVOICE_CHECK';
  return null;
}

export function isCcusId14(value: unknown): boolean {
  return typeof value === 'string' && /^[0-9]{14}$/.test(value);
}

export function isPostalCodeStrict(value: unknown): boolean {
  return typeof value === 'string' && /^[0-9]{3}-[0-9]{4}$/.test(value);
}

/** A relative path inside the shared folder's assets/, normalised, or null. */
export function normalizeAssetPath(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const s = value.trim().replace(/\\/g, '/');
  if (s === '' || s.startsWith('/') || s.includes(':')) return null;
  const parts = s.split('/').filter((p) => p !== '' && p !== '.');
  if (parts.length < 2 || parts.includes('..') || parts[0] !== 'assets') return null;
  return parts.join('/');
}

/** A supervising engineer's lecture is valid until 31 December of the fifth year after it. */
export function lectureExpiry(value: unknown): string | null {
  const d = parseIsoDate(value);
  if (!d) return null;
  return `${String(d.year + 5).padStart(4, '0')}-12-31`;
}

/** The smallest prefix+n (n ≥ 1) that no object of the list has as its id. */
export function nextProfileId(list: unknown, prefix: string): string {
  const used = new Set<unknown>();
  if (Array.isArray(list)) {
    for (const item of list) {
      if (item !== null && typeof item === 'object') used.add((item as { id?: unknown }).id);
    }
  }
  let n = 1;
  while (used.has(`${prefix}${n}`)) n += 1;
  return `${prefix}${n}`;
}
