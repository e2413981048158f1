// One reading of a residence status for the roster's mark and the
// re-subcontracting notice's foreign-worker line, so the two never disagree.
import { notRetiredSql } from '../data/retirement';
import { todayIso } from '../data/dates';
import { isSpecifiedSkilled1 } from '../rules/worker_rules';

function normalized(status: string | null | undefined): string {
  return String(status ?? '').normalize('NFKC');
}

export function isTechnicalIntern(status: string | null | undefined): boolean {
  return normalized(status).includes('技能実習');
}

/**
 * Specified skilled worker No. 1: written as such, or 特定技能 without a
 * No. 2 (２号 and 二号 included, whatever the digit's width).
 */
export function isSpecifiedSkilledFirst(status: string | null | undefined): boolean {
  const text = normalized(status);
  if (isSpecifiedSkilled1(text)) return true;
  return text.includes('特定技能') && !text.includes('2号') && !text.includes('二号');
}

/** "有" when any status is a technical intern or a specified skilled worker No. 1, else "無". */
export function foreignWorkPresence(statuses: readonly (string | null | undefined)[]): '有' | '無' {
  return statuses.some((s) => isTechnicalIntern(s) || isSpecifiedSkilledFirst(s)) ? '有' : '無';
}

/**
 * The foreign-worker line of a company on a project, the same on every form:
 * the assignment's own answer where it is filled in, else read from the
 * residence statuses of its assigned workers.
 */
export function foreignWorkStatus(field: string | null | undefined, statuses: readonly (string | null | undefined)[]): string {
  const own = String(field ?? '').trim();
  return own !== '' ? own : foreignWorkPresence(statuses);
}

/** Residence statuses of the project's ($1) assigned workers who are not retired, with their company. */
export function projectForeignStatusSql(today: string = todayIso()): string {
  return (
    'SELECT w.company_id AS company_id, f.residence_status AS residence_status FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ' +
    `JOIN foreign_worker_info f ON f.worker_id = w.id WHERE pw.project_id = $1 AND ${notRetiredSql('w', today)}`
  );
}
