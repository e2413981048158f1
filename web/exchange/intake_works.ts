// The rows of the intake sheet's works sheet, from the work catalogue.
import { NO_WORKS, NO_WORKS_LABEL, REQUIREMENT_KIND_LABELS, WORK_QUALIFICATIONS } from '../rules/work_qualifications';

export interface WorkSheetRow {
  group: string;
  label: string;
  planned: boolean;
  requirements: string;
  bases: string;
}

/** The "no works" row, then one row per catalogued work, in catalogue order. */
export function workQualificationRows(planned: ReadonlySet<string>): WorkSheetRow[] {
  const rows: WorkSheetRow[] = [{ group: '—', label: NO_WORKS_LABEL, planned: planned.has(NO_WORKS), requirements: '（資格の確認はありません）', bases: '' }];
  for (const w of WORK_QUALIFICATIONS) {
    rows.push({
      group: w.group,
      label: w.label,
      planned: planned.has(w.code),
      requirements: w.requirements.map((r) => `【${REQUIREMENT_KIND_LABELS[r.kind]}】${r.name}` + (r.note ? `（${r.note}）` : '')).join('\n'),
      bases: [...new Set(w.requirements.map((r) => r.basis))].join('\n'),
    });
  }
  return rows;
}
