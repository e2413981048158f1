// How a project's documents are kept and for how long after handover.
import { getDb } from './connection';
import { addYears, isRealDate } from './dates';

export type KeepingMethod = 'paper' | 'data';

export const KEEPING_METHOD_LABELS: Readonly<Record<KeepingMethod, string>> = {
  paper: '紙で現場に備え置く',
  data: 'データで保管し、現場の端末で表示・印刷する',
};

/** The stored method, or null for empty and for any value this version does not know. */
export function keepingMethodOf(stored: string | null | undefined): KeepingMethod | null {
  return stored === 'paper' || stored === 'data' ? stored : null;
}

export interface RetentionDates {
  /** End of keeping the ledger's part attached to the books. */
  ledgerPart: string;
  /** End of keeping the system diagram. */
  diagram: string;
  /** Years the ledger part is kept: 10 for new housing, else 5. */
  years: 5 | 10;
}

/** Retention ends from a handover day written "YYYY-MM-DD"; null for anything else, impossible days included. */
export function retentionDates(handoverDate: string | null | undefined, newHousing: boolean): RetentionDates | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(handoverDate ?? '');
  if (!m || !isRealDate(Number(m[1]), Number(m[2]), Number(m[3]))) return null;
  const years = newHousing ? 10 : 5;
  return { ledgerPart: addYears(handoverDate, years), diagram: addYears(handoverDate, 10), years };
}

export interface ProjectKeepingRow {
  id: number;
  project_name: string;
  doc_folder: string;
  keeping_method: string;
  handover_date: string;
  new_housing: number;
}

/** The keeping fields of one project as stored now; null when the project is gone. */
export async function getProjectKeeping(projectId: number): Promise<ProjectKeepingRow | null> {
  const db = await getDb();
  const rows = await db.select<ProjectKeepingRow>(
    "SELECT id, project_name, COALESCE(doc_folder, '') AS doc_folder, COALESCE(keeping_method, '') AS keeping_method, " +
      "COALESCE(handover_date, '') AS handover_date, COALESCE(new_housing, 0) AS new_housing FROM projects WHERE id = $1",
    [projectId],
  );
  return rows[0] ?? null;
}
