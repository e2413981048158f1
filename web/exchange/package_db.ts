// Submission packages from and into the local database, and their files.
import { withBackupFirst } from '../data/backup';
import { getDb } from '../data/connection';
import { todayIso } from '../data/dates';
import { notRetiredSql } from '../data/retirement';
import { SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import { getVersion } from '../host/app';
import { save } from '../host/dialog';
import { writeFile } from '../host/fs';
import { runExclusive } from '../core/exclusive';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { defaultSavePath } from '../core/file_names';
import { scalarText } from './intake_values';
import { buildSubmissionPackage, packageText, type PackageInput, type SubmissionPackage } from './package';
import { PACKAGE_ASSIGNMENT_FIELDS } from './package_fields';
import { mergeSubmissionPackage, type PackageMergeOptions, type PackageMergeResult } from './package_merge';

type Row = Record<string, unknown>;

/** The nine characters that file names must not hold become "_". */
export function fileNamePart(text: string): string {
  return text.replace(/[\\/:*?"<>|]/gu, '_').trim();
}

function workerSelection(companyId: number, onlyProjectId: number | undefined): { where: string; values: number[] } {
  const values = [companyId];
  let where = `w.company_id = $1 AND ${notRetiredSql('w')}`;
  if (onlyProjectId !== undefined) {
    values.push(onlyProjectId);
    where += ' AND w.id IN (SELECT worker_id FROM project_workers WHERE project_id = $2)';
  }
  return { where, values };
}

async function companyRow(companyId: number): Promise<Row> {
  const db = await getDb();
  const row = (await db.select<Row>('SELECT * FROM companies WHERE id = $1', [companyId]))[0];
  if (!row) throw new Error('会社が見つかりません');
  return row;
}

export interface CompanyPackageInput {
  companyId: number;
  onlyProjectId?: number;
  projectName?: string;
  note?: string;
  assignment?: PackageInput['assignment'];
  response?: PackageInput['response'];
  machines?: PackageInput['machines'];
  siteRecords?: PackageInput['siteRecords'];
  /** Time of building; now by default. */
  createdAt?: string;
}

/** The package of one company from the database; the caller supplies the project-specific parts. */
export async function buildCompanyPackage(input: CompanyPackageInput): Promise<SubmissionPackage> {
  const db = await getDb();
  const company = await companyRow(input.companyId);
  const { where, values } = workerSelection(input.companyId, input.onlyProjectId);
  const workers = await db.select<Row>(`SELECT w.* FROM workers w WHERE ${where} ORDER BY w.last_name, w.first_name`, values);
  const quals = await db.select<Row>(`SELECT q.* FROM qualifications q WHERE q.worker_id IN (SELECT w.id FROM workers w WHERE ${where}) ORDER BY q.id`, values);
  const foreign = await db.select<Row>(
    `SELECT f.* FROM foreign_worker_info f WHERE f.worker_id IN (SELECT w.id FROM workers w WHERE ${where}) ORDER BY f.id`,
    values,
  );
  let appVersion = '';
  try {
    appVersion = await getVersion();
  } catch {
    // The version is informative only.
  }
  return buildSubmissionPackage({
    company,
    workers: workers.map((w) => ({
      worker: w,
      qualifications: quals.filter((q) => q.worker_id === w.id),
      foreign: foreign.find((f) => f.worker_id === w.id) ?? null,
    })),
    meta: { project_name: input.projectName ?? '', note: input.note ?? '' },
    assignment: input.assignment,
    response: input.response,
    machines: input.machines,
    siteRecords: input.siteRecords,
    appVersion,
    createdAt: input.createdAt ?? new Date().toISOString(),
  });
}

/** The same worker selection as the package, counted, for a preview. */
export async function countPackageWorkers(input: { companyId: number; onlyProjectId?: number }): Promise<{ companyName: string; workerCount: number }> {
  const db = await getDb();
  const company = await companyRow(input.companyId);
  const { where, values } = workerSelection(input.companyId, input.onlyProjectId);
  const rows = await db.select<{ n: number }>(`SELECT COUNT(*) AS n FROM workers w WHERE ${where}`, values);
  return { companyName: scalarText(company.company_name), workerCount: Number(rows[0]?.n ?? 0) };
}

/** The company's conditions on the project as texts, or null when it is not assigned. */
export async function loadPackageAssignment(companyId: number, projectId: number): Promise<Record<string, string> | null> {
  const db = await getDb();
  const row = (await db.select<Row>('SELECT * FROM project_companies WHERE project_id = $1 AND company_id = $2', [projectId, companyId]))[0];
  if (!row) return null;
  const out: Record<string, string> = {};
  for (const f of PACKAGE_ASSIGNMENT_FIELDS) {
    if (f === 'contract_amount') out[f] = Number(row[f]) > 0 ? String(Number(row[f])) : '';
    else out[f] = row[f] === null || row[f] === undefined ? '' : String(row[f]);
  }
  return out;
}

/** The project's machines of the company or of no company, by id. */
export async function loadPackageMachines(companyId: number, projectId: number): Promise<Row[]> {
  const db = await getDb();
  return await db.select<Row>('SELECT * FROM project_machines WHERE project_id = $1 AND (company_id = $2 OR company_id IS NULL) ORDER BY id', [
    projectId,
    companyId,
  ]);
}

/** The project's records of the kind for the company or for no company, by id. */
export async function loadPackageSiteRecords(kind: SiteRecordKind, companyId: number, projectId: number): Promise<Row[]> {
  const db = await getDb();
  return await db.select<Row>(`SELECT * FROM ${SITE_RECORD_KINDS[kind].table} WHERE project_id = $1 AND (company_id = $2 OR company_id IS NULL) ORDER BY id`, [
    projectId,
    companyId,
  ]);
}

const PACKAGE_FILE_FILTER = { name: '提出ファイル (JSON)', extensions: ['json'] };

/** Asks where to save the package and writes it; null when the user cancels. */
export async function savePackageFile(pkg: SubmissionPackage, today: Date = new Date()): Promise<string | null> {
  const name = fileNamePart(scalarText(pkg.company.company_name)) || '提出';
  const path = await save({
    defaultPath: await defaultSavePath(`提出パッケージ_${name}_${todayIso(today)}.json`),
    filters: [PACKAGE_FILE_FILTER],
  });
  if (path === null) return null;
  await writeFile(path, new TextEncoder().encode(packageText(pkg)));
  return path;
}

/**
 * One user's import: the "import" backup is saved first, then the package is
 * merged. Nothing is merged when the backup cannot be saved. With `exclusive`
 * the merge runs under the exclusive lock, taken after the backup (the backup
 * itself refuses to run while the lock is held); another exclusive operation
 * already running refuses the import before anything is saved.
 */
export async function importSubmissionPackage(
  pkg: SubmissionPackage,
  options: Omit<PackageMergeOptions, 'backupTaken'>,
  run: { exclusive?: boolean } = {},
): Promise<PackageMergeResult> {
  const merge = () => mergeSubmissionPackage(pkg, { ...options, backupTaken: true });
  return await withBackupFirst('import', () => (run.exclusive ? runExclusive(EXCLUSIVE_LABELS.submissionImport, merge) : merge()));
}
