// The company data a project keeps as its record (the snapshot taken when the
// company was put on the project), compared with the company's current row,
// and the replacement of that record by the current data.
import { getDb } from './connection';
import type { CompanyRecord } from './records';
import { SNAPSHOT_JSON_SQL } from './schema';
import { sortByTier } from './tier_order';

/** The 29 recorded columns with the labels that name their differences. */
export const SNAPSHOT_FIELD_LABELS: Readonly<Record<string, string>> = {
  company_name: '会社名',
  representative: '代表者',
  postal_code: '郵便番号',
  address: '住所',
  phone: '電話番号',
  fax: 'FAX',
  license_number: '建設業の許可番号',
  license_type: '許可の区分（一般／特定）',
  license_expiry: '許可の有効期限',
  insurance_number: '労働保険番号',
  social_insurance_number: '社会保険の番号',
  retirement_fund_number: '建退共の番号',
  fiscal_month: '決算月',
  liability_insurance_company: '請負業者賠償責任保険（保険会社）',
  liability_insurance_expiry: '請負業者賠償責任保険（満期）',
  license_trades: '許可を受けた業種',
  license_renewal_date: '許可の更新日',
  health_insurance_status: '健康保険の加入状況',
  pension_status: '年金の加入状況',
  emp_insurance_status: '雇用保険の加入状況',
  labor_insurance_number: '労働保険番号（旧）',
  office_symbol: '事業所整理記号',
  employment_manager: '雇用管理責任者',
  is_own_company: '自社の印',
  ccus_jigyousha_id: 'CCUS 事業者ID',
  extra_insurance_company: '労災の上乗せ保険（保険会社）',
  extra_insurance_number: '労災の上乗せ保険（証券番号）',
  extra_insurance_expiry: '労災の上乗せ保険（満期）',
  liability_insurance_number: '請負業者賠償責任保険（証券番号）',
};

export interface CompanyRecordSource extends CompanyRecord {
  company_id: number;
  role: string;
  company_snapshot: string | null;
}

export interface RecordDifference {
  column: string;
  label: string;
  recorded: string;
  current: string;
}

export type RecordState = 'none' | 'undated' | 'dated';

export interface CompanyRecordRow {
  companyId: number;
  name: string;
  role: string;
  state: RecordState;
  recordedAt: string;
  differences: RecordDifference[];
}

function comparable(column: string, value: unknown): string {
  if (column === 'is_own_company') return Number(value) === 1 ? '自社' : '';
  if (value === null || value === undefined) return '';
  return String(value).trim();
}

/** The snapshot as an object, or null when it is absent, malformed or not a JSON object. */
export function parseSnapshot(text: string | null | undefined): Record<string, unknown> | null {
  if (text === null || text === undefined || text.trim() === '') return null;
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** One row of the record panel: the recorded date and the columns that differ from the current company. */
export function companyRecordRow(source: CompanyRecordSource): CompanyRecordRow {
  const snapshot = parseSnapshot(source.company_snapshot);
  const current = source as unknown as Record<string, unknown>;
  if (snapshot === null) {
    return {
      companyId: source.company_id,
      name: String(source.company_name ?? ''),
      role: String(source.role ?? ''),
      state: 'none',
      recordedAt: '',
      differences: [],
    };
  }
  const differences: RecordDifference[] = [];
  for (const [column, label] of Object.entries(SNAPSHOT_FIELD_LABELS)) {
    const recorded = comparable(column, snapshot[column]);
    const now = comparable(column, current[column]);
    if (recorded !== now) differences.push({ column, label, recorded, current: now });
  }
  const recordedAt = typeof snapshot._recorded_at === 'string' ? snapshot._recorded_at.trim() : '';
  const name = comparable('company_name', snapshot.company_name) || String(source.company_name ?? '');
  return { companyId: source.company_id, name, role: String(source.role ?? ''), state: recordedAt === '' ? 'undated' : 'dated', recordedAt, differences };
}

/** Every company of the project with its snapshot and its current row, in the order of the project's company list. */
export async function getCompanyRecordSources(projectId: number): Promise<CompanyRecordSource[]> {
  const db = await getDb();
  const rows = await db.select<CompanyRecordSource>(
    'SELECT c.*, pc.company_id AS company_id, pc.role AS role, pc.company_snapshot AS company_snapshot ' +
      'FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id',
    [projectId],
  );
  return sortByTier(rows);
}

/** Replaces the project's record of the company by its current row with today's date; false when the company is not on the project. */
export async function refreshCompanyRecord(projectId: number, companyId: number): Promise<boolean> {
  const db = await getDb();
  const result = await db.execute(
    `UPDATE project_companies SET company_snapshot = (SELECT ${SNAPSHOT_JSON_SQL} FROM companies c WHERE c.id = project_companies.company_id) ` +
      'WHERE project_id = $1 AND company_id = $2',
    [projectId, companyId],
  );
  return result.rowsAffected > 0;
}
