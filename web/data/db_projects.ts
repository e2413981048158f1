// Projects, their companies and workers, machines and site records.
import { digitsOnly } from './ccus';
import { getDb, withTransaction, type Db } from './connection';
import { todayIso } from './dates';
import { sortByTier } from './tier_order';
import type {
  CompanyRemovalImpact,
  MachineInput,
  MachineRecord,
  ProjectCompanyPatch,
  ProjectCompanyRecord,
  ProjectConditionsInput,
  ProjectInput,
  ProjectKeepingPatch,
  ProjectRecord,
  ProjectRequestSettingsInput,
  ProjectWorkerRecord,
  SiteRecord,
  SiteRecordInput,
} from './records';
import { notRetiredSql } from './retirement';
import { SNAPSHOT_COLUMNS_SQL, snapshotColumnSql } from './schema';
import { SCHEMA_TABLES } from './schema_tables';
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS, SITE_RECORD_TABLES } from './site_record_kinds';
import { NEXT_STAMP, refuseUnchangedRow, stampCondition } from './row_stamp';
import { siteRecordKindDef } from './site_records';
import { flag, money, optionalCompanyId, placeholders, raw, text, triToDb, trimmed } from './sql_values';
import type { SqlInput } from '../host/sql';

const NOW = "datetime('now','localtime')";

/** The request id under which a project's prime contractor keeps its own items and attachments. */
export function primeRequestId(projectId: number | string): string {
  return `prime-${projectId}`;
}

/** The 18 columns a project form writes. */
const PROJECT_WRITE_COLUMNS = [
  'project_name',
  'client_name',
  'prime_contractor',
  'site_address',
  'start_date',
  'end_date',
  'contract_amount',
  'site_agent',
  'ccus_site_id',
  'status',
  'client_address',
  'contract_office_name',
  'contract_office_address',
  'subcontract_office_name',
  'subcontract_office_address',
  'public_works',
  'building_ichishiki',
  'important_facility',
] as const;

/**
 * A new project without a status starts "active". An update writes the status
 * it is given, so an imported row whose status is empty stays empty when its
 * form is saved untouched (the form shows it as "未設定"); only an absent
 * status becomes "active".
 */
function projectValues(project: ProjectInput, mode: 'create' | 'update'): SqlInput[] {
  return PROJECT_WRITE_COLUMNS.map((col) => {
    switch (col) {
      case 'contract_amount':
        return money(project.contract_amount, '契約金額');
      case 'ccus_site_id':
        return digitsOnly(text(project.ccus_site_id));
      case 'status':
        if (mode === 'update' && project.status !== undefined && project.status !== null) return text(project.status);
        return text(project.status) || 'active';
      case 'public_works':
      case 'building_ichishiki':
      case 'important_facility':
        return triToDb(project[col]);
      default:
        return text(project[col]);
    }
  });
}

/**
 * The project columns that lists and page reloads read: every column but the
 * write state of the prime forms, which holds whole workbooks (tens of MiB)
 * and is read on its own where it is needed.
 */
export function projectReadColumns(alias = ''): string {
  return (SCHEMA_TABLES.find((t) => t.name === 'projects')?.columns ?? [])
    .map(([name]) => name)
    .filter((name) => name !== 'foreign_templates_json')
    .map((name) => (alias ? `${alias}.${name}` : name))
    .join(', ');
}

export const PROJECT_READ_COLUMNS_SQL = projectReadColumns();

export async function getProjects(): Promise<ProjectRecord[]> {
  const db = await getDb();
  return await db.select<ProjectRecord>(`SELECT ${PROJECT_READ_COLUMNS_SQL} FROM projects ORDER BY created_at DESC, id DESC`);
}

export async function createProject(project: ProjectInput): Promise<number> {
  const db = await getDb();
  const values = projectValues(project, 'create');
  const result = await db.execute(`INSERT INTO projects (${PROJECT_WRITE_COLUMNS.join(', ')}) VALUES (${placeholders(values.length)})`, values);
  return result.lastInsertId;
}

/** Updates the project's columns; `expectedUpdatedAt` as for `updateCompany`. */
export async function updateProject(id: number, project: ProjectInput, expectedUpdatedAt?: string | null): Promise<void> {
  const db = await getDb();
  const values: SqlInput[] = [...projectValues(project, 'update'), id];
  const idParam = `$${values.length}`;
  if (expectedUpdatedAt !== undefined) values.push(expectedUpdatedAt);
  const sets = PROJECT_WRITE_COLUMNS.map((c, i) => `${c} = $${i + 1}`).join(', ');
  const result = await db.execute(
    `UPDATE projects SET ${sets}, updated_at = ${NEXT_STAMP} WHERE id = ${idParam}${stampCondition(expectedUpdatedAt, `$${values.length}`)}`,
    values,
  );
  if (result.rowsAffected === 0) await refuseUnchangedRow(db, 'projects', id, '工事');
}

export async function updateProjectConditions(id: number, record: ProjectConditionsInput): Promise<void> {
  const db = await getDb();
  await db.execute(`UPDATE projects SET public_works = $1, building_ichishiki = $2, important_facility = $3, updated_at = ${NOW} WHERE id = $4`, [
    triToDb(record.public_works),
    triToDb(record.building_ichishiki),
    triToDb(record.important_facility),
    id,
  ]);
}

export async function updateProjectRequestSettings(id: number, record: ProjectRequestSettingsInput): Promise<void> {
  const db = await getDb();
  await db.execute(`UPDATE projects SET submit_to = $1, request_person = $2, request_phone = $3, request_email = $4, updated_at = ${NOW} WHERE id = $5`, [
    text(record.submit_to),
    text(record.request_person),
    text(record.request_phone),
    text(record.request_email),
    id,
  ]);
}

const KEEPING_KEYS = ['doc_folder', 'keeping_method', 'handover_date', 'new_housing'] as const;

/** Writes only the keys present in the patch; an empty patch sends nothing. */
export async function updateProjectKeeping(id: number, patch: ProjectKeepingPatch): Promise<void> {
  const keys = KEEPING_KEYS.filter((k) => patch[k] !== undefined);
  const db = await getDb();
  if (keys.length === 0) return;
  const values: SqlInput[] = keys.map((k) => (k === 'new_housing' ? flag(patch[k]) : text(patch[k])));
  values.push(id);
  const sets = keys.map((k, i) => `${k} = $${i + 1}`).join(', ');
  await db.execute(`UPDATE projects SET ${sets}, updated_at = ${NOW} WHERE id = $${values.length}`, values);
}

const PROJECT_CHILDREN_REQUESTS = '(SELECT request_id FROM submission_requests WHERE project_id = $1)';

/** Deletes a project with everything that belongs to it, children first, statement by statement. Files on disk stay. */
export async function deleteProject(projectId: number): Promise<void> {
  await withTransaction(async (db) => {
    const one = [projectId];
    const withPrime = [projectId, primeRequestId(projectId)];
    await db.execute('DELETE FROM pellumo_safety_photos WHERE project_id = $1', one);
    await db.execute('DELETE FROM pellumo_project_links WHERE project_id = $1', one);
    await db.execute(`DELETE FROM request_attachments WHERE request_id IN ${PROJECT_CHILDREN_REQUESTS} OR request_id = $2`, withPrime);
    await db.execute(`DELETE FROM request_items WHERE request_id IN ${PROJECT_CHILDREN_REQUESTS} OR request_id = $2`, withPrime);
    await db.execute(`DELETE FROM request_reminders WHERE request_id IN ${PROJECT_CHILDREN_REQUESTS}`, one);
    for (const table of ['submission_requests', 'project_workers', 'project_companies', 'project_machines', ...SITE_RECORD_TABLES, 'documents']) {
      await db.execute(`DELETE FROM ${table} WHERE project_id = $1`, one);
    }
    await db.execute('DELETE FROM projects WHERE id = $1', one);
  });
}

const PC_COPY_COLUMNS = [
  'company_id',
  'role',
  'parent_company_id',
  'contract_amount',
  'manager_engineer',
  'chief_engineer',
  'specialist_engineer',
  'site_agent_name',
  'engineer_exclusive',
  'contract_date',
  'work_content',
  'supervisor_name',
  'manager_engineer_qual',
  'chief_engineer_qual',
  'specialist_work',
  'foreign_worker_status',
  'work_start_date',
  'work_end_date',
  'specific_specialty_work',
  'assistant_engineer',
  'assistant_engineer_qual',
  'specialist_engineer_qual',
  'supervisor_authority',
  'site_agent_authority',
] as const;

const MACHINE_TEXT_COLUMNS = [
  'machine_name',
  'specification',
  'manufacturer',
  'inspection_date',
  'operator',
  'qualification_name',
  'use_period',
  'machine_kind',
  'self_inspection_date',
  'certificate_expiry',
  'insurance_company',
  'insurance_expiry',
] as const;

const trimmedSql = (column: string) => `TRIM(COALESCE(${column}, ''))`;

async function copyProjectContents(db: Db, sourceId: number, copyId: number, today: string): Promise<void> {
  // The snapshot column is left out, so the trigger records each company's current data.
  await db.execute(
    `INSERT INTO project_companies (project_id, ${PC_COPY_COLUMNS.join(', ')}) ` +
      `SELECT $1, ${PC_COPY_COLUMNS.join(', ')} FROM project_companies WHERE project_id = $2 ORDER BY id`,
    [copyId, sourceId],
  );
  await db.execute(
    'INSERT INTO project_workers (project_id, worker_id, assigned_date, role_in_project) ' +
      'SELECT $1, pw.worker_id, pw.assigned_date, pw.role_in_project FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ' +
      `WHERE pw.project_id = $2 AND ${notRetiredSql('w', today)} ORDER BY pw.id`,
    [copyId, sourceId],
  );
  await db.execute(
    `INSERT INTO project_machines (project_id, company_id, ${MACHINE_TEXT_COLUMNS.join(', ')}) ` +
      `SELECT $1, company_id, ${MACHINE_TEXT_COLUMNS.map(trimmedSql).join(', ')} FROM project_machines WHERE project_id = $2 ORDER BY id`,
    [copyId, sourceId],
  );
  for (const kind of SITE_RECORD_KIND_KEYS) {
    const def = SITE_RECORD_KINDS[kind];
    const fields = def.fields.map((f) => f.key);
    await db.execute(
      `INSERT INTO ${def.table} (project_id, company_id, ${fields.join(', ')}) ` +
        `SELECT $1, company_id, ${fields.map(trimmedSql).join(', ')} FROM ${def.table} WHERE project_id = $2 ORDER BY id`,
      [copyId, sourceId],
    );
  }
}

/**
 * Copies a project with its companies (fresh snapshots), the workers who are
 * not retired, its machines and site records; answers the copy's id. Requests,
 * documents and hand-off links are not copied. A failure after the copy was
 * created removes the partial copy before the failure is passed on.
 */
export async function duplicateProject(projectId: number, today: string = todayIso()): Promise<number> {
  return await withTransaction(async (db) => {
    const rows = await db.select<ProjectRecord>('SELECT * FROM projects WHERE id = $1', [projectId]);
    const source = rows[0];
    if (!source) throw new Error('複製元の工事が見つかりません');
    const copied = [
      `${text(source.project_name)}（複製）`,
      text(source.client_name),
      text(source.prime_contractor),
      text(source.site_address),
      text(source.start_date),
      text(source.end_date),
      Number(source.contract_amount) || 0,
      text(source.site_agent),
      text(source.client_address),
      text(source.contract_office_name),
      text(source.contract_office_address),
      text(source.subcontract_office_name),
      text(source.subcontract_office_address),
      triToDb(source.public_works),
      triToDb(source.building_ichishiki),
      triToDb(source.important_facility),
    ];
    const inserted = await db.execute(
      'INSERT INTO projects (project_name, client_name, prime_contractor, site_address, start_date, end_date, contract_amount, site_agent, ' +
        'client_address, contract_office_name, contract_office_address, subcontract_office_name, subcontract_office_address, ' +
        `public_works, building_ichishiki, important_facility, status) VALUES (${placeholders(copied.length)}, 'active')`,
      copied,
    );
    const copyId = inserted.lastInsertId;
    if (!copyId) throw new Error('複製先プロジェクトのIDが取得できませんでした');
    try {
      await copyProjectContents(db, projectId, copyId, today);
    } catch (e) {
      try {
        await deleteProject(copyId);
      } catch (cleanup) {
        console.error('作りかけの複製の片付けに失敗:', cleanup);
      }
      throw e;
    }
    return copyId;
  });
}

// Assignments.

/** The project's companies with their data as of assignment, in tier order (元請, 1次, 2次 …), each tier in assignment order. */
export async function getProjectCompanies(projectId: number): Promise<ProjectCompanyRecord[]> {
  const db = await getDb();
  const rows = await db.select<ProjectCompanyRecord>(
    `SELECT pc.*, ${SNAPSHOT_COLUMNS_SQL} FROM project_companies pc JOIN companies c ON c.id = pc.company_id ` + 'WHERE pc.project_id = $1 ORDER BY pc.id',
    [projectId],
  );
  return sortByTier(rows);
}

/** Assigns a company; an existing assignment of the pair stays as it is (with its snapshot). */
export async function assignCompanyToProject(
  projectId: number,
  companyId: number,
  role = 'sub',
  parentCompanyId: number | null = null,
  contractAmount: number | string = 0,
): Promise<void> {
  const db = await getDb();
  await db.execute('INSERT OR IGNORE INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES ($1, $2, $3, $4, $5)', [
    projectId,
    companyId,
    role,
    parentCompanyId,
    money(contractAmount, '契約金額'),
  ]);
}

/** Patch keys and their columns, in the record's order. */
const PROJECT_COMPANY_PATCH_COLUMNS: readonly (readonly [keyof ProjectCompanyPatch, string])[] = [
  ['role', 'role'],
  ['parentCompanyId', 'parent_company_id'],
  ['contractAmount', 'contract_amount'],
  ['managerEngineer', 'manager_engineer'],
  ['chiefEngineer', 'chief_engineer'],
  ['specialistEngineer', 'specialist_engineer'],
  ['siteAgentName', 'site_agent_name'],
  ['engineerExclusive', 'engineer_exclusive'],
  ['contractDate', 'contract_date'],
  ['workContent', 'work_content'],
  ['supervisorName', 'supervisor_name'],
  ['managerEngineerQual', 'manager_engineer_qual'],
  ['chiefEngineerQual', 'chief_engineer_qual'],
  ['specialistWork', 'specialist_work'],
  ['foreignWorkerStatus', 'foreign_worker_status'],
  ['workStartDate', 'work_start_date'],
  ['workEndDate', 'work_end_date'],
  ['specificSpecialtyWork', 'specific_specialty_work'],
  ['assistantEngineer', 'assistant_engineer'],
  ['assistantEngineerQual', 'assistant_engineer_qual'],
  ['specialistEngineerQual', 'specialist_engineer_qual'],
  ['supervisorAuthority', 'supervisor_authority'],
  ['siteAgentAuthority', 'site_agent_authority'],
];

/** Sets only the keys present in the patch; none present sends nothing. */
export async function updateProjectCompany(projectId: number, companyId: number, patch: ProjectCompanyPatch): Promise<void> {
  const present = PROJECT_COMPANY_PATCH_COLUMNS.filter(([key]) => patch[key] !== undefined);
  const db = await getDb();
  if (present.length === 0) return;
  const values: SqlInput[] = present.map(([key]) => (key === 'contractAmount' ? money(patch[key], '契約金額') : raw(patch[key])));
  const sets = present.map(([, col], i) => `${col} = $${i + 1}`).join(', ');
  values.push(projectId, companyId);
  await db.execute(`UPDATE project_companies SET ${sets} WHERE project_id = $${values.length - 1} AND company_id = $${values.length}`, values);
}

export async function getCompanyRemovalImpact(projectId: number, companyId: number): Promise<CompanyRemovalImpact> {
  const db = await getDb();
  const children = await db.select<{ name: string }>(
    `SELECT ${snapshotColumnSql('company_name')} AS name FROM project_companies pc JOIN companies c ON c.id = pc.company_id ` +
      'WHERE pc.project_id = $1 AND pc.parent_company_id = $2 AND pc.company_id != $2 ORDER BY pc.id',
    [projectId, companyId],
  );
  const recordCounts = ['project_machines', ...SITE_RECORD_TABLES]
    .map((t) => `(SELECT COUNT(*) FROM ${t} WHERE project_id = $1 AND company_id = $2)`)
    .join(' + ');
  const counts = await db.select<{ workers: number; records: number }>(
    'SELECT (SELECT COUNT(*) FROM project_workers pw JOIN workers w ON w.id = pw.worker_id WHERE pw.project_id = $1 AND w.company_id = $2) AS workers, ' +
      `(${recordCounts}) AS records`,
    [projectId, companyId],
  );
  return {
    children: children.map((r) => text(r.name)),
    workers: Number(counts[0]?.workers ?? 0),
    records: Number(counts[0]?.records ?? 0),
  };
}

/** Removes a company from a project; machines and site records keep the company. */
export async function removeCompanyFromProject(projectId: number, companyId: number, options: { withWorkers?: boolean } = {}): Promise<void> {
  const db = await getDb();
  const ids = [projectId, companyId];
  await db.execute('UPDATE project_companies SET parent_company_id = NULL WHERE project_id = $1 AND parent_company_id = $2', ids);
  if (options.withWorkers) {
    await db.execute('DELETE FROM project_workers WHERE project_id = $1 AND worker_id IN (SELECT id FROM workers WHERE company_id = $2)', ids);
  }
  await db.execute('DELETE FROM project_companies WHERE project_id = $1 AND company_id = $2', ids);
}

export async function getProjectWorkers(projectId: number): Promise<ProjectWorkerRecord[]> {
  const db = await getDb();
  return await db.select<ProjectWorkerRecord>(
    'SELECT pw.*, w.last_name, w.first_name, w.birth_date, w.health_check_date, w.blood_type, w.occupation, w.ccus_id, w.retired_at, ' +
      'c.company_name AS company_name, c.is_own_company AS company_is_own ' +
      'FROM project_workers pw JOIN workers w ON w.id = pw.worker_id LEFT JOIN companies c ON c.id = w.company_id ' +
      'WHERE pw.project_id = $1 ORDER BY w.last_name, w.first_name',
    [projectId],
  );
}

export async function assignWorkerToProject(projectId: number, workerId: number, role = '作業員', today: string = todayIso()): Promise<void> {
  const db = await getDb();
  await db.execute('INSERT OR IGNORE INTO project_workers (project_id, worker_id, assigned_date, role_in_project) VALUES ($1, $2, $3, $4)', [
    projectId,
    workerId,
    today,
    text(role),
  ]);
}

export async function removeWorkerFromProject(projectId: number, workerId: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM project_workers WHERE project_id = $1 AND worker_id = $2', [projectId, workerId]);
}

export async function updateProjectWorkerRole(projectId: number, workerId: number, role: string): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE project_workers SET role_in_project = $1 WHERE project_id = $2 AND worker_id = $3', [text(role), projectId, workerId]);
}

// Machines and site records.

export async function getProjectMachines(projectId: number): Promise<MachineRecord[]> {
  const db = await getDb();
  return await db.select<MachineRecord>(
    'SELECT m.*, c.company_name AS company_name FROM project_machines m LEFT JOIN companies c ON c.id = m.company_id WHERE m.project_id = $1 ORDER BY m.id',
    [projectId],
  );
}

function machineValues(machine: MachineInput): SqlInput[] {
  return [optionalCompanyId(machine.company_id), ...MACHINE_TEXT_COLUMNS.map((c) => trimmed(machine[c]))];
}

export async function createMachine(projectId: number, machine: MachineInput): Promise<number> {
  const db = await getDb();
  const values = [projectId, ...machineValues(machine)];
  const result = await db.execute(
    `INSERT INTO project_machines (project_id, company_id, ${MACHINE_TEXT_COLUMNS.join(', ')}) VALUES (${placeholders(values.length)})`,
    values,
  );
  return result.lastInsertId;
}

export async function updateMachine(id: number, machine: MachineInput): Promise<void> {
  const db = await getDb();
  const values = [...machineValues(machine), id];
  const sets = ['company_id', ...MACHINE_TEXT_COLUMNS].map((c, i) => `${c} = $${i + 1}`).join(', ');
  await db.execute(`UPDATE project_machines SET ${sets} WHERE id = $${values.length}`, values);
}

export async function deleteMachine(id: number): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM project_machines WHERE id = $1', [id]);
}

export async function getSiteRecords(kind: string, projectId: number): Promise<SiteRecord[]> {
  const def = siteRecordKindDef(kind);
  const db = await getDb();
  return await db.select<SiteRecord>(
    `SELECT r.*, c.company_name AS company_name FROM ${def.table} r LEFT JOIN companies c ON c.id = r.company_id WHERE r.project_id = $1 ORDER BY r.id`,
    [projectId],
  );
}

export async function createSiteRecord(kind: string, projectId: number, record: SiteRecordInput): Promise<number> {
  const def = siteRecordKindDef(kind);
  const db = await getDb();
  const fields = def.fields.map((f) => f.key);
  const values = [projectId, optionalCompanyId(record.company_id), ...fields.map((f) => trimmed(record[f]))];
  const result = await db.execute(`INSERT INTO ${def.table} (project_id, company_id, ${fields.join(', ')}) VALUES (${placeholders(values.length)})`, values);
  return result.lastInsertId;
}

export async function updateSiteRecord(kind: string, id: number, record: SiteRecordInput): Promise<void> {
  const def = siteRecordKindDef(kind);
  const db = await getDb();
  const columns = ['company_id', ...def.fields.map((f) => f.key)];
  const values: SqlInput[] = [optionalCompanyId(record.company_id), ...def.fields.map((f) => trimmed(record[f.key])), id];
  const sets = columns.map((c, i) => `${c} = $${i + 1}`).join(', ');
  await db.execute(`UPDATE ${def.table} SET ${sets} WHERE id = $${values.length}`, values);
}

export async function deleteSiteRecord(kind: string, id: number): Promise<void> {
  const def = siteRecordKindDef(kind);
  const db = await getDb();
  await db.execute(`DELETE FROM ${def.table} WHERE id = $1`, [id]);
}
