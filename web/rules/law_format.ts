// Amounts and dates as the law texts and the screens write them.
import { isRealDate } from '../data/dates';

const GROUPING = new Intl.NumberFormat('ja-JP', { maximumFractionDigits: 4, useGrouping: true });
const WHOLE = new Intl.NumberFormat('ja-JP', { maximumFractionDigits: 0, useGrouping: true });

const OKU = 100_000_000;
const MAN = 10_000;

/** Whole yen with digit grouping and "円" (55,000,000円). */
export function formatWholeYen(yen: number): string {
  return `${WHOLE.format(Math.round(Number.isFinite(yen) ? yen : 0))}円`;
}

/**
 * Thresholds in texts: whole hundred millions as "{n}億円", anything else in
 * units of 10,000 yen with grouping and up to four decimals ("5,000万円").
 */
export function formatAmountShort(yen: number): string {
  if (yen > 0 && yen % OKU === 0) return `${WHOLE.format(yen / OKU)}億円`;
  return `${GROUPING.format(yen / MAN)}万円`;
}

/** Yen as people say it: "1億2,345万円", "12,345円", "0円". */
export function formatYen(yen: number): string {
  const n = Math.round(Number.isFinite(yen) ? yen : 0);
  if (n <= 0) return '0円';
  if (n % MAN !== 0) return `${WHOLE.format(n)}円`;
  const oku = Math.floor(n / OKU);
  const man = (n % OKU) / MAN;
  return `${oku >= 1 ? `${WHOLE.format(oku)}億` : ''}${man > 0 ? `${WHOLE.format(man)}万` : ''}円`;
}

const ISO = /^(\d{4})-(\d{2})-(\d{2})$/;
const REIWA_FIRST = '2019-05-01';

/** "令和{n}年{m}月{d}日" ("元" for the first year) for dates from 1 May 2019; any other text unchanged. */
export function formatReiwaDate(text: string): string {
  const m = ISO.exec(text);
  if (!m || text < REIWA_FIRST) return text;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (!isRealDate(y, mo, d)) return text;
  const year = y - 2018;
  return `令和${year === 1 ? '元' : year}年${mo}月${d}日`;
}

const ISO_MONTH = /^(\d{4})-(\d{2})(?:-(\d{2}))?$/;

/** "令和{n}年{m}月", "{yyyy}年{m}月" before May 2019, or the text unchanged. */
export function formatReiwaMonth(text: string): string {
  const m = ISO_MONTH.exec(text);
  if (!m) return text;
  const y = Number(m[1]);
  const mo = Number(m[2]);
  if (mo < 1 || mo > 12) return text;
  if (y < 2019 || (y === 2019 && mo < 5)) return `${y}年${mo}月`;
  const year = y - 2018;
  return `令和${year === 1 ? '元' : year}年${mo}月`;
}

/**
 * An amount typed in units of 10,000 yen ("5,000", "５０００万円", "0.5") as
 * whole yen; null when it is not such a number.
 */
export function parseManYen(text: string): number | null {
  let s = text.normalize('NFKC').replace(/[,\s]/g, '');
  s = s.replace(/万円?$/, '');
  if (!/^\d+(?:\.\d{1,4})?$/.test(s)) return null;
  return Math.round(Number(s) * MAN);
}
