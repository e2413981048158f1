// How values are written: absent or false text becomes '', ids and sizes are
// whole numbers, money is a number. Every value travels as a bound
// parameter, never inside the SQL text.
import type { SqlInput } from '../host/sql';

/** Absent (or otherwise false) text is stored as ''. Numbers become their decimal text. */
export function text(value: unknown): string {
  if (!value) return '';
  return typeof value === 'string' ? value : String(value);
}

export function trimmed(value: unknown): string {
  return text(value).trim();
}

/** A flag stored as 1 when truthy, else 0. */
export function flag(value: unknown): number {
  return value ? 1 : 0;
}

/** A value bound as it is (booleans become 1/0, absent becomes null). */
export function raw(value: unknown): SqlInput {
  if (value === undefined || value === null) return null;
  if (typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean') return value;
  return String(value);
}

/** Absent or '' gives null; a whole number above 0 gives it; anything else null. */
export function optionalCompanyId(value: unknown): number | null {
  if (value === undefined || value === null || value === '') return null;
  const n = typeof value === 'number' ? value : Number(String(value).trim());
  return Number.isInteger(n) && n > 0 ? n : null;
}

/** To the nearest whole number, at least 0. */
export function wholeNonNegative(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(n)) return 0;
  return Math.max(0, Math.round(n));
}

/**
 * Money in yen: absent or blank gives 0; a number or numeric text (commas,
 * full-width digits and a trailing 円 allowed) gives that number; anything
 * else is refused, so no text ends up in a money column.
 */
export function money(value: unknown, label = '金額'): number {
  if (value === undefined || value === null || value === '' || value === false) return 0;
  if (typeof value === 'number') {
    if (Number.isFinite(value)) return value;
    throw new Error(`${label}は数値で入力してください`);
  }
  const s = String(value).normalize('NFKC').replace(/[,\s]/g, '').replace(/円$/, '');
  if (s === '') return 0;
  const n = Number(s);
  if (!Number.isFinite(n)) throw new Error(`${label}は数値で入力してください（${String(value)}）`);
  return n;
}

/** Project conditions: yes, no or not set. */
export function triToDb(value: unknown): 1 | 0 | null {
  if (value === 1 || value === '1' || value === true) return 1;
  if (value === 0 || value === '0' || value === false) return 0;
  return null;
}

/** "$from, $from+1, …" for `count` parameters. */
export function placeholders(count: number, from = 1): string {
  return Array.from({ length: count }, (_, i) => `$${from + i}`).join(', ');
}
