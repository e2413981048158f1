// The period a new bring-in form starts with.
import type { ProjectRecord } from '../../data/records';

/** "{start} 〜 {end}" of the project when both dates exist, else empty. */
export function projectPeriodText(project: Pick<ProjectRecord, 'start_date' | 'end_date'>): string {
  const start = String(project.start_date ?? '').trim();
  const end = String(project.end_date ?? '').trim();
  return start !== '' && end !== '' ? `${start} 〜 ${end}` : '';
}
