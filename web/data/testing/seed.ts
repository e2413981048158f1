// Small builders for data-layer tests: each call makes rows with names of
// their own, so tests sharing one database never see each other's rows.
import { getDb } from '../connection';
import { createCompany, createWorker } from '../db_companies';
import { createProject } from '../db_projects';
import type { CompanyInput, ProjectInput, WorkerInput } from '../records';

let serial = 0;

export function uniqueName(prefix: string): string {
  serial += 1;
  return `${prefix}${Date.now().toString(36)}-${serial}`;
}

export async function seedCompany(values: CompanyInput = {}): Promise<number> {
  return await createCompany({ company_name: uniqueName('会社'), representative: '代表 太郎', ...values });
}

export async function seedWorker(companyId: number, values: WorkerInput = {}): Promise<number> {
  return await createWorker({ company_id: companyId, last_name: uniqueName('姓'), first_name: '名', birth_date: '1985-06-01', ...values });
}

export async function seedProject(values: ProjectInput = {}): Promise<number> {
  return await createProject({ project_name: uniqueName('工事'), ...values });
}

/** One row by id, all columns. */
export async function row<T = Record<string, unknown>>(table: string, id: number): Promise<T> {
  const db = await getDb();
  const rows = await db.select<T>(`SELECT * FROM ${table} WHERE id = $1`, [id]);
  return rows[0];
}

export async function count(sql: string, values: (string | number | null)[] = []): Promise<number> {
  const db = await getDb();
  const rows = await db.select<{ n: number }>(`SELECT COUNT(*) AS n FROM (${sql})`, values);
  return Number(rows[0].n);
}

/** Runs statements while a test trigger is installed, and always removes it. */
export async function withTrigger<T>(name: string, createSql: string, fn: () => Promise<T>): Promise<T> {
  const db = await getDb();
  await db.execute(createSql);
  try {
    return await fn();
  } finally {
    await db.execute(`DROP TRIGGER IF EXISTS ${name}`);
  }
}
