// Workers who leave keep their rows; `retired_at` holds the date they leave,
// possibly in the future (a planned leave). The SQL conditions and
// `retirementStatus` must agree: only an empty or a valid future date counts
// as "not retired", anything else unreadable counts as retired.
import { isRealDate, todayIso } from './dates';

export type RetirementStatus = 'active' | 'retired' | 'scheduled';

export interface RetirementFields {
  retired_at?: string | null;
}

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

function isValidIsoDate(text: string): boolean {
  const m = ISO_DATE.exec(text);
  if (!m) return false;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  // Years below 100 are refused here and always lie before today in SQL, so both sides say "retired".
  return isRealDate(year, month, day);
}

export function retirementStatus(worker: RetirementFields, today: string = todayIso()): RetirementStatus {
  const at = (worker.retired_at ?? '').trim();
  if (at === '') return 'active';
  if (isValidIsoDate(at) && at > today) return 'scheduled';
  return 'retired';
}

export function isRetired(worker: RetirementFields, today: string = todayIso()): boolean {
  return retirementStatus(worker, today) === 'retired';
}

const ALIAS = /^[A-Za-z_][A-Za-z0-9_]*$/;

/**
 * An SQL condition, true for workers who are not retired on `today`. `today`
 * is written into the SQL text, so anything but "YYYY-MM-DD" is refused.
 *
 * A real date is recognised by `date(c, '+0 days') = c`: with a modifier
 * SQLite always normalises the date (2026-02-30 becomes 2026-03-02), whereas a
 * bare `date(c)` returns some impossible dates unchanged on older versions.
 */
export function notRetiredSql(alias?: string | null, today: string = todayIso()): string {
  if (!ISO_DATE.test(today)) throw new Error(`今日の日付の形が不正です: ${today}`);
  if (alias && !ALIAS.test(alias)) throw new Error(`表の別名の形が不正です: ${alias}`);
  const c = `TRIM(COALESCE(${alias ? `${alias}.` : ''}retired_at, ''))`;
  return `(${c} = '' OR (${c} GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'` + ` AND date(${c}, '+0 days') = ${c} AND ${c} > '${today}'))`;
}

export function retiredSql(alias?: string | null, today: string = todayIso()): string {
  return `NOT ${notRetiredSql(alias, today)}`;
}

export interface NamedWorker extends RetirementFields {
  id: number;
  last_name?: string | null;
  first_name?: string | null;
}

/** The warning shown after retired workers were put into a project; null when none of the selected is retired. */
export function retiredWorkersWarning(workers: readonly NamedWorker[], selectedIds: Iterable<number>, today: string = todayIso()): string | null {
  const selected = new Set(selectedIds);
  const names = workers
    .filter((w) => selected.has(w.id) && retirementStatus(w, today) === 'retired')
    .map((w) => `${w.last_name ?? ''} ${w.first_name ?? ''}`.trim());
  if (names.length === 0) return null;
  const listed = names.length > 5 ? `${names.slice(0, 5).join('、')} ほか` : names.join('、');
  return (
    `退職日が入った作業員 ${names.length}名（${listed}）を、この工事に入れました。` +
    '書類にはそのまま載ります（作業員名簿には「退」の印）。現場に入らない人は［体制］で外すか、作業員の退職日を確かめてください。'
  );
}
