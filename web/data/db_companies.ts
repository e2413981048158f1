// Companies, workers and their qualifications and foreign-worker data.
import { digitsOnly, normalizeCcusLevel } from './ccus';
import { getDb, runBatch, withTransaction } from './connection';
import type {
  CompanyDeletionImpact,
  CompanyInput,
  CompanyRecord,
  ForeignWorkerInfoInput,
  ForeignWorkerInfoRecord,
  QualificationInput,
  QualificationRecord,
  WorkerInput,
  WorkerRecord,
} from './records';
import { NEXT_STAMP, refuseUnchangedRow, stampCondition } from './row_stamp';
import { SITE_RECORD_TABLES } from './site_record_kinds';
import { flag, placeholders, raw, text, trimmed } from './sql_values';
import type { SqlInput } from '../host/sql';

const NOW = "datetime('now','localtime')";

/** The 28 columns a company form writes (never `labor_insurance_number`). */
export const COMPANY_WRITE_COLUMNS = [
  'company_name',
  'representative',
  'postal_code',
  'address',
  'phone',
  'fax',
  'license_number',
  'license_type',
  'license_expiry',
  'insurance_number',
  'social_insurance_number',
  'retirement_fund_number',
  'fiscal_month',
  'license_trades',
  'license_renewal_date',
  'health_insurance_status',
  'pension_status',
  'emp_insurance_status',
  'office_symbol',
  'employment_manager',
  'is_own_company',
  'ccus_jigyousha_id',
  'extra_insurance_company',
  'extra_insurance_number',
  'extra_insurance_expiry',
  'liability_insurance_company',
  'liability_insurance_number',
  'liability_insurance_expiry',
] as const;

function companyValues(company: CompanyInput): SqlInput[] {
  return COMPANY_WRITE_COLUMNS.map((col) => {
    if (col === 'is_own_company') return flag(company.is_own_company);
    if (col === 'ccus_jigyousha_id') return digitsOnly(text(company.ccus_jigyousha_id));
    return text(company[col]);
  });
}

export async function getCompanies(): Promise<CompanyRecord[]> {
  const db = await getDb();
  return await db.select<CompanyRecord>('SELECT * FROM companies ORDER BY company_name');
}

/**
 * Inserts a company and answers its id. An own company takes the flag from
 * every other row in the same batch, so a failed insert never leaves the
 * database without its own company.
 */
export async function createCompany(company: CompanyInput): Promise<number> {
  const db = await getDb();
  const values = companyValues(company);
  const insert = `INTO companies (${COMPANY_WRITE_COLUMNS.join(', ')}) VALUES (${placeholders(values.length)})`;
  if (!company.is_own_company) return (await db.execute(`INSERT ${insert}`, values)).lastInsertId;
  const result = await runBatch(db, ['UPDATE OR ROLLBACK companies SET is_own_company = 0 WHERE is_own_company = 1', `INSERT OR ROLLBACK ${insert}`], values);
  return result.lastInsertId;
}

/**
 * Updates the 28 columns; an own company clears the flag of every other row in
 * the same batch. With `expectedUpdatedAt` (the row's `updated_at` as read) a
 * row saved elsewhere since then is left alone and `RecordChangedError` is
 * thrown; a row that is gone throws `RecordGoneError`.
 */
export async function updateCompany(id: number, company: CompanyInput, expectedUpdatedAt?: string | null): Promise<void> {
  const db = await getDb();
  const values: SqlInput[] = [...companyValues(company), id];
  const idParam = `$${values.length}`;
  if (expectedUpdatedAt !== undefined) values.push(expectedUpdatedAt);
  const stamp = stampCondition(expectedUpdatedAt, `$${values.length}`);
  const sets = COMPANY_WRITE_COLUMNS.map((c, i) => `${c} = $${i + 1}`).join(', ');
  const update = `companies SET ${sets}, updated_at = ${NEXT_STAMP} WHERE id = ${idParam}${stamp}`;
  let changed: number;
  if (!company.is_own_company) {
    changed = (await db.execute(`UPDATE ${update}`, values)).rowsAffected;
  } else {
    // The other rows lose the flag only when this row is still there as read,
    // so a refused save never leaves the database without its own company.
    const mine = `EXISTS (SELECT 1 FROM companies WHERE id = ${idParam}${stamp})`;
    const result = await runBatch(
      db,
      [`UPDATE OR ROLLBACK companies SET is_own_company = 0 WHERE is_own_company = 1 AND id != ${idParam} AND ${mine}`, `UPDATE OR ROLLBACK ${update}`],
      values,
    );
    changed = result.rowsAffected;
  }
  if (changed === 0) await refuseUnchangedRow(db, 'companies', id, '会社');
}

export async function getCompanyDeletionImpact(companyId: number): Promise<CompanyDeletionImpact> {
  const db = await getDb();
  const rows = await db.select<CompanyDeletionImpact>(
    'SELECT ' +
      '(SELECT COUNT(*) FROM workers WHERE company_id = $1) AS workers, ' +
      '(SELECT COUNT(*) FROM qualifications WHERE worker_id IN (SELECT id FROM workers WHERE company_id = $1)) AS qualifications, ' +
      '(SELECT COUNT(*) FROM submission_requests WHERE company_id = $1) AS requests, ' +
      '(SELECT COUNT(DISTINCT project_id) FROM project_companies WHERE company_id = $1) AS assignedProjects',
    [companyId],
  );
  const r = rows[0];
  return {
    workers: Number(r?.workers ?? 0),
    qualifications: Number(r?.qualifications ?? 0),
    requests: Number(r?.requests ?? 0),
    assignedProjects: Number(r?.assignedProjects ?? 0),
  };
}

const COMPANY_WORKERS = '(SELECT id FROM workers WHERE company_id = $1)';
const COMPANY_REQUESTS = '(SELECT request_id FROM submission_requests WHERE company_id = $1)';

/**
 * Deletes a company child tables first, statement by statement (the caller
 * saves a backup first). Machines and site records it brought stay, without
 * a company; sub-contractors it ordered lose their parent.
 */
export async function deleteCompany(companyId: number): Promise<void> {
  await withTransaction(async (db) => {
    const steps = [
      `DELETE FROM pellumo_copies WHERE company_id = $1 OR worker_id IN ${COMPANY_WORKERS}`,
      `DELETE FROM foreign_worker_info WHERE worker_id IN ${COMPANY_WORKERS}`,
      `DELETE FROM qualifications WHERE worker_id IN ${COMPANY_WORKERS}`,
      `DELETE FROM project_workers WHERE worker_id IN ${COMPANY_WORKERS}`,
      'DELETE FROM workers WHERE company_id = $1',
      `DELETE FROM request_attachments WHERE request_id IN ${COMPANY_REQUESTS}`,
      `DELETE FROM request_items WHERE request_id IN ${COMPANY_REQUESTS}`,
      `DELETE FROM request_reminders WHERE request_id IN ${COMPANY_REQUESTS}`,
      'DELETE FROM submission_requests WHERE company_id = $1',
      'UPDATE project_machines SET company_id = NULL WHERE company_id = $1',
      ...SITE_RECORD_TABLES.map((t) => `UPDATE ${t} SET company_id = NULL WHERE company_id = $1`),
      'UPDATE project_companies SET parent_company_id = NULL WHERE parent_company_id = $1',
      'DELETE FROM project_companies WHERE company_id = $1',
      'DELETE FROM companies WHERE id = $1',
    ];
    for (const sql of steps) await db.execute(sql, [companyId]);
  });
}

// Workers.

/** The 26 columns a worker form writes. */
const WORKER_WRITE_COLUMNS = [
  'company_id',
  'last_name',
  'first_name',
  'last_name_kana',
  'first_name_kana',
  'birth_date',
  'gender',
  'postal_code',
  'address',
  'phone',
  'blood_type',
  'emergency_contact',
  'emergency_phone',
  'health_check_date',
  'health_insurance_type',
  'pension_type',
  'employment_insurance',
  'insurance_exempt_reason',
  'occupation',
  'ccus_id',
  'ccus_level',
  'ccus_expiry',
  'experience_years',
  'kentaikyo',
  'chutaikyo',
  'retired_at',
] as const;

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

function workerValues(worker: WorkerInput): SqlInput[] {
  return WORKER_WRITE_COLUMNS.map((col) => {
    switch (col) {
      case 'company_id':
        return raw(worker.company_id);
      case 'employment_insurance':
        return present(worker.employment_insurance) ? raw(worker.employment_insurance) : 1;
      case 'kentaikyo':
      case 'chutaikyo':
        return present(worker[col]) ? raw(worker[col]) : 0;
      case 'ccus_id':
        return digitsOnly(text(worker.ccus_id));
      case 'ccus_level':
        return normalizeCcusLevel(text(worker.ccus_level));
      case 'retired_at':
      case 'insurance_exempt_reason':
        return trimmed(worker[col]);
      default:
        return text(worker[col]);
    }
  });
}

export async function getWorkers(): Promise<WorkerRecord[]> {
  const db = await getDb();
  return await db.select<WorkerRecord>(
    'SELECT w.*, c.company_name AS company_name FROM workers w LEFT JOIN companies c ON c.id = w.company_id ORDER BY w.last_name, w.first_name',
  );
}

export async function createWorker(worker: WorkerInput): Promise<number> {
  const db = await getDb();
  const values = workerValues(worker);
  const result = await db.execute(`INSERT INTO workers (${WORKER_WRITE_COLUMNS.join(', ')}) VALUES (${placeholders(values.length)})`, values);
  return result.lastInsertId;
}

/** Updates the 26 columns; `expectedUpdatedAt` as for `updateCompany`. */
export async function updateWorker(id: number, worker: WorkerInput, expectedUpdatedAt?: string | null): Promise<void> {
  const db = await getDb();
  const values: SqlInput[] = [...workerValues(worker), id];
  const idParam = `$${values.length}`;
  if (expectedUpdatedAt !== undefined) values.push(expectedUpdatedAt);
  const sets = WORKER_WRITE_COLUMNS.map((c, i) => `${c} = $${i + 1}`).join(', ');
  const result = await db.execute(
    `UPDATE workers SET ${sets}, updated_at = ${NEXT_STAMP} WHERE id = ${idParam}${stampCondition(expectedUpdatedAt, `$${values.length}`)}`,
    values,
  );
  if (result.rowsAffected === 0) await refuseUnchangedRow(db, 'workers', id, '作業員');
}

/** Deletes a worker with the rows that belong to them, children first. */
export async function deleteWorker(workerId: number): Promise<void> {
  await withTransaction(async (db) => {
    for (const table of ['pellumo_copies', 'foreign_worker_info', 'qualifications', 'project_workers']) {
      await db.execute(`DELETE FROM ${table} WHERE worker_id = $1`, [workerId]);
    }
    await db.execute('DELETE FROM workers WHERE id = $1', [workerId]);
  });
}

export async function getQualifications(workerId: number): Promise<QualificationRecord[]> {
  const db = await getDb();
  return await db.select<QualificationRecord>('SELECT * FROM qualifications WHERE worker_id = $1 ORDER BY qualification_name', [workerId]);
}

const QUALIFICATION_FIELDS = ['qualification_name', 'qualification_type', 'acquired_date', 'expiry_date', 'certificate_number'] as const;

export async function createQualification(record: QualificationInput): Promise<number> {
  const db = await getDb();
  const values = [raw(record.worker_id), ...QUALIFICATION_FIELDS.map((f) => text(record[f]))];
  const result = await db.execute(`INSERT INTO qualifications (worker_id, ${QUALIFICATION_FIELDS.join(', ')}) VALUES (${placeholders(values.length)})`, values);
  return result.lastInsertId;
}

export async function updateQualification(id: number, record: QualificationInput): Promise<void> {
  const db = await getDb();
  const values = [...QUALIFICATION_FIELDS.map((f) => text(record[f])), id];
  const sets = QUALIFICATION_FIELDS.map((f, i) => `${f} = $${i + 1}`).join(', ');
  await db.execute(`UPDATE qualifications SET ${sets} WHERE id = $${values.length}`, values);
}

export async function deleteQualification(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM qualifications WHERE id = $1', [id]);
}

export async function getForeignWorkerInfo(workerId: number): Promise<ForeignWorkerInfoRecord | null> {
  const db = await getDb();
  const rows = await db.select<ForeignWorkerInfoRecord>('SELECT * FROM foreign_worker_info WHERE worker_id = $1', [workerId]);
  return rows[0] ?? null;
}

const FOREIGN_INFO_FIELDS = [
  'nationality',
  'residence_status',
  'residence_period',
  'residence_card_number',
  'ccus_id',
  'passport_number',
  'remarks',
  'work_category',
  'residence_expiry',
  'ccus_checked_date',
  'plan_period',
  'plan_manager',
] as const;

/** Updates the worker's row when there is one, else inserts it; one statement, so two saves cannot race into two rows. */
export async function saveForeignWorkerInfo(workerId: number, info: ForeignWorkerInfoInput): Promise<void> {
  const db = await getDb();
  const values = [workerId, ...FOREIGN_INFO_FIELDS.map((f) => text(info[f]))];
  await db.execute(
    `INSERT INTO foreign_worker_info (worker_id, ${FOREIGN_INFO_FIELDS.join(', ')}) VALUES (${placeholders(values.length)}) ` +
      `ON CONFLICT(worker_id) DO UPDATE SET ${FOREIGN_INFO_FIELDS.map((f) => `${f} = excluded.${f}`).join(', ')}, updated_at = ${NOW}`,
    values,
  );
}
