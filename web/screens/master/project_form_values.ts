// How the project form holds a project and what it hands over on saving.
import type { ProjectInput, ProjectRecord } from '../../data/records';
import { money, triToDb } from '../../data/sql_values';
import type { MasterValues } from './MasterForm';
import { conditionTexts, mergeConditionEdits, PROJECT_CONDITION_KEYS } from './project_conditions';

export const PROJECT_STATUS_OPTIONS = [
  ['active', '進行中'],
  ['completed', '完了'],
  ['archived', 'アーカイブ'],
] as const;

/** The text columns of the form, in the order of the form. */
const PROJECT_FORM_TEXT_COLUMNS = [
  'project_name',
  'client_name',
  'prime_contractor',
  'site_address',
  'site_agent',
  'ccus_site_id',
  'start_date',
  'end_date',
  'status',
  'client_address',
  'contract_office_name',
  'contract_office_address',
  'subcontract_office_name',
  'subcontract_office_address',
] as const;

export interface OfficeDefault {
  name: string;
  address: string;
}

/**
 * The form's values for a stored project, or for a new one (status "active",
 * contract office from the own company's main office when there is one).
 */
export function projectFormValues(project: ProjectRecord | null | undefined, mainOffice: OfficeDefault | null): MasterValues {
  const v: MasterValues = {};
  for (const c of PROJECT_FORM_TEXT_COLUMNS) v[c] = project ? String(project[c] ?? '') : '';
  v.contract_amount = project ? String(project.contract_amount ?? '') : '';
  Object.assign(v, conditionTexts(project));
  if (!project) {
    v.status = 'active';
    if (mainOffice) {
      v.contract_office_name = mainOffice.name;
      v.contract_office_address = mainOffice.address;
    }
  }
  return v;
}

/** The message under the amount field when the amount cannot be read as yen, else null. */
export function contractAmountIssue(value: unknown): string | null {
  try {
    money(value, '契約金額');
    return null;
  } catch (e) {
    return e instanceof Error ? e.message : String(e);
  }
}

/**
 * The values passed on saving. When editing (`stored` given), a condition left
 * as it was when the form opened takes the stored one (see mergeConditionEdits);
 * the conditions then go to 1, 0 or null and the amount to yen.
 */
export function projectSaveValues(values: MasterValues, opened: MasterValues, stored: ProjectRecord | null | undefined): ProjectInput {
  const merged: Record<string, unknown> = stored ? mergeConditionEdits(opened, values, stored as unknown as Record<string, unknown>) : { ...values };
  for (const key of PROJECT_CONDITION_KEYS) merged[key] = triToDb(merged[key]);
  merged.contract_amount = money(merged.contract_amount, '契約金額');
  return merged;
}

/** "{start} 〜 {end}" when both dates are there, else "-". */
export function projectPeriod(project: Pick<ProjectRecord, 'start_date' | 'end_date'>): string {
  const start = String(project.start_date ?? '').trim();
  const end = String(project.end_date ?? '').trim();
  return start !== '' && end !== '' ? `${start} 〜 ${end}` : '-';
}

export type StatusTone = 'green' | 'gray' | 'slate' | 'amber';

/** The status badge of the list; any other value asks the user to choose one. */
export function projectStatusBadge(status: unknown): { label: string; tone: StatusTone } {
  switch (status) {
    case 'active':
      return { label: '進行中', tone: 'green' };
    case 'completed':
      return { label: '完了', tone: 'gray' };
    case 'archived':
      return { label: 'アーカイブ', tone: 'slate' };
    default:
      return { label: '未設定（開く → 概要 → 工事情報を編集で選ぶ）', tone: 'amber' };
  }
}
