// Data of the one-company forms: project → readiness → data → render, batch handle last.
import type { SqlHandle } from '../host/sql';
import { todayIso } from '../data/dates';
import { isCertifiedMachineKind } from '../data/machine_kinds';
import { snapshotColumnSql } from '../data/schema';
import { renderEntrantEducationPdf, type EntrantRow } from './entrant_record';
import { str, type Row } from './field_values';
import { formOptions } from './form_options';
import { renderMachineryNoticePdf, type MachineRow } from './machinery_notice';
import type { SharedBatch } from './pdf_base';
import { DocNotReadyError, assertReady, requirementMessage } from './readiness';
import type { OutputOptions } from './roster';
import { renderSafetyPlanPdf } from './safety_plan';
import { formatPeriod } from './text_fit';

export interface OneCompanyProject {
  id: number;
  project_name: string;
  site_address?: string | null;
  start_date?: string | null;
  end_date?: string | null;
  site_agent?: string | null;
}

/** The trimmed name of the first own company; refused with the "own" text when none is set or it is blank. */
export async function ownCompanyName(db: SqlHandle): Promise<string> {
  const rows = await db.select<{ company_name: unknown }>('SELECT company_name FROM companies WHERE is_own_company = 1 ORDER BY id LIMIT 1');
  const name = str(rows[0]?.company_name).trim();
  if (name === '') throw new DocNotReadyError(requirementMessage('own'));
  return name;
}

/** Companies assigned to the project ($1) that still exist. */
const PROJECT_COMPANY_IDS_SQL = 'SELECT pc.company_id FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1';

/**
 * The notifying company of a bring-in notice: the records' own company when all of them belong to
 * one company assigned to the project, else the own company.
 */
export async function bringInCompanyName(db: SqlHandle, projectId: number, records: readonly Row[], nameColumn: string): Promise<string> {
  if (records.length > 0) {
    const assigned = new Set((await db.select<{ company_id: unknown }>(PROJECT_COMPANY_IDS_SQL, [projectId])).map((r) => Number(r.company_id)));
    const idOf = (r: Row) => {
      const n = Number(r.company_id ?? 0);
      return Number.isFinite(n) ? n : 0;
    };
    const first = idOf(records[0]);
    if (first !== 0 && assigned.has(first) && records.every((r) => idOf(r) === first)) {
      const name = str(records[0][nameColumn]).trim();
      if (name !== '') return name;
    }
  }
  return await ownCompanyName(db);
}

export async function loadSafetyPlan(db: SqlHandle, project: OneCompanyProject, options: OutputOptions = {}, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'safety_health_plan');
  const company = await ownCompanyName(db);
  const opts = formOptions();
  return await renderSafetyPlanPdf(
    {
      projectName: project.project_name,
      companyName: company,
      siteAddress: str(project.site_address),
      startDate: str(project.start_date),
      endDate: str(project.end_date),
      safetyManager: str(project.site_agent),
      healthManager: str(project.site_agent),
      rows: opts.safetyPlanItems,
      language: opts.translationLang,
      today: options.today ?? todayIso(),
    },
    batch,
  );
}

const MACHINERY_SQL =
  'SELECT m.*, ' +
  `CASE WHEN c.id IS NULL THEN '' ELSE ${snapshotColumnSql('company_name', 'pc', 'c')} END AS machine_company ` +
  'FROM project_machines m LEFT JOIN companies c ON c.id = m.company_id ' +
  'LEFT JOIN project_companies pc ON pc.project_id = m.project_id AND pc.company_id = m.company_id ' +
  'WHERE m.project_id = $1 ORDER BY m.id';

export async function loadMachineryNotice(db: SqlHandle, project: OneCompanyProject, options: OutputOptions = {}, batch?: SharedBatch): Promise<Uint8Array> {
  const machines = (await db.select<Row>(MACHINERY_SQL, [project.id])).filter((m) => !isCertifiedMachineKind(str(m.machine_kind)));
  const company = await bringInCompanyName(db, project.id, machines, 'machine_company');
  const period = formatPeriod(str(project.start_date), str(project.end_date));
  const rows: MachineRow[] = machines.map((m) => ({
    machineName: str(m.machine_name),
    specification: str(m.specification),
    manufacturer: str(m.manufacturer),
    inspectionDate: str(m.inspection_date),
    operator: str(m.operator),
    qualificationName: str(m.qualification_name),
    usePeriod: str(m.use_period).trim() === '' ? period : str(m.use_period),
  }));
  if (rows.length === 0)
    rows.push({ machineName: '', specification: '', manufacturer: '', inspectionDate: '', operator: '', qualificationName: '', usePeriod: period });
  return await renderMachineryNoticePdf(project.project_name, company, rows, { today: options.today ?? todayIso() }, batch);
}

const ENTRANTS_SQL =
  'SELECT w.last_name, w.first_name, w.occupation, w.experience_years, w.health_check_date, ' +
  `CASE WHEN c.id IS NULL THEN '' ELSE ${snapshotColumnSql('company_name', 'pc', 'c')} END AS company_name, ` +
  "EXISTS (SELECT 1 FROM qualifications q WHERE q.worker_id = w.id AND TRIM(COALESCE(q.qualification_type, '')) = '特別教育') AS special_education " +
  'FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ' +
  'LEFT JOIN companies c ON c.id = w.company_id ' +
  'LEFT JOIN project_companies pc ON pc.project_id = pw.project_id AND pc.company_id = w.company_id ' +
  'WHERE pw.project_id = $1 ORDER BY w.last_name, w.first_name, w.id';

function entrantRow(r: Row): EntrantRow {
  return {
    name: `${str(r.last_name)} ${str(r.first_name)}`.trim(),
    companyName: str(r.company_name),
    occupation: str(r.occupation),
    experienceYears: str(r.experience_years),
    hasHealthCheck: str(r.health_check_date).trim() !== '',
    hasSpecialEducation: Number(r.special_education) === 1,
  };
}

export async function loadEntrantRecord(db: SqlHandle, project: OneCompanyProject, options: OutputOptions = {}, batch?: SharedBatch): Promise<Uint8Array> {
  await assertReady(db, project.id, 'new_entrant_record');
  const company = await ownCompanyName(db);
  const opts = formOptions();
  const rows = await db.select<Row>(ENTRANTS_SQL, [project.id]);
  return await renderEntrantEducationPdf(
    {
      projectName: project.project_name,
      companyName: company,
      educationDate: options.today ?? todayIso(),
      educator: str(project.site_agent),
      items: opts.entrantEducationItems,
      entrants: rows.map(entrantRow),
      language: opts.translationLang,
    },
    batch,
  );
}
