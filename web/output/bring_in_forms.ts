// Data of the bring-in notices and the age reports, read for the documents
// tab and the batch: project → records → render, batch handle last.
import type { SqlHandle } from '../host/sql';
import { todayIso } from '../data/dates';
import { isCertifiedMachineKind } from '../data/machine_kinds';
import { snapshotColumnSql } from '../data/schema';
import { SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import { fieldKeys } from '../data/site_records';
import { renderAgeReportPdf, type AgeReportKind, type AgeReportWorker } from './age_report';
import {
  renderChemicalNoticePdf,
  renderFirePermitPdf,
  renderHeavyMachineryNoticePdf,
  renderVehicleNoticePdf,
  type HeavyMachineRecord,
  type SiteRecordTexts,
} from './bring_in_notices';
import { str, type Row } from './field_values';
import { bringInCompanyName, ownCompanyName, type OneCompanyProject } from './one_company_forms';
import type { SharedBatch } from './pdf_base';
import type { OutputOptions } from './roster';
import { formatPeriod } from './text_fit';

const companyNameSql = (alias: string) => `CASE WHEN c.id IS NULL THEN '' ELSE ${snapshotColumnSql('company_name', 'pc', 'c')} END AS ${alias}`;

const recordsSql = (table: string) =>
  `SELECT r.*, ${companyNameSql('record_company')} FROM ${table} r LEFT JOIN companies c ON c.id = r.company_id ` +
  'LEFT JOIN project_companies pc ON pc.project_id = r.project_id AND pc.company_id = r.company_id ' +
  'WHERE r.project_id = $1 ORDER BY r.id';

function projectPeriod(project: OneCompanyProject): string {
  return formatPeriod(str(project.start_date), str(project.end_date));
}

export async function loadHeavyMachineryNotice(
  db: SqlHandle,
  project: OneCompanyProject,
  options: OutputOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const machines = (await db.select<Row>(recordsSql('project_machines'), [project.id])).filter((m) => isCertifiedMachineKind(str(m.machine_kind)));
  const company = await bringInCompanyName(db, project.id, machines, 'record_company');
  const period = projectPeriod(project);
  const records: HeavyMachineRecord[] = machines.map((m) => ({
    kind: str(m.machine_kind),
    machineName: str(m.machine_name),
    specification: str(m.specification),
    manufacturer: str(m.manufacturer),
    selfInspectionDate: str(m.self_inspection_date),
    inspectionDate: str(m.inspection_date),
    certificateExpiry: str(m.certificate_expiry),
    operator: str(m.operator),
    qualificationName: str(m.qualification_name),
    insuranceCompany: str(m.insurance_company),
    insuranceExpiry: str(m.insurance_expiry),
    usePeriod: str(m.use_period).trim() === '' ? period : str(m.use_period),
    companyName: str(m.record_company),
  }));
  return await renderHeavyMachineryNoticePdf(project.project_name, company, records, { today: options.today ?? todayIso() }, batch);
}

const SITE_RENDERERS = {
  vehicles: renderVehicleNoticePdf,
  chemicals: renderChemicalNoticePdf,
  fire_permits: renderFirePermitPdf,
} as const;

/** The records of one site-record kind as texts (null as empty), a blank period filled with the project's. */
export async function loadSiteRecordTexts(
  db: SqlHandle,
  project: OneCompanyProject,
  kind: SiteRecordKind,
): Promise<{ rows: Row[]; records: SiteRecordTexts[] }> {
  const def = SITE_RECORD_KINDS[kind];
  const rows = await db.select<Row>(recordsSql(def.table), [project.id]);
  const keys = fieldKeys(kind);
  const period = projectPeriod(project);
  const records = rows.map((r) => {
    const record: Record<string, string> = { company_name: str(r.record_company) };
    for (const key of keys) record[key] = str(r[key]);
    if (def.periodKey && keys.includes(def.periodKey) && record[def.periodKey].trim() === '') record[def.periodKey] = period;
    return record;
  });
  return { rows, records };
}

export async function loadSiteRecordNotice(
  db: SqlHandle,
  project: OneCompanyProject,
  kind: SiteRecordKind,
  options: OutputOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const { rows, records } = await loadSiteRecordTexts(db, project, kind);
  const company = await bringInCompanyName(db, project.id, rows, 'record_company');
  return await SITE_RENDERERS[kind](project.project_name, company, records, { today: options.today ?? todayIso() }, batch);
}

const AGE_WORKERS_SQL =
  'SELECT w.last_name, w.first_name, w.birth_date, w.occupation, w.health_check_date, ' +
  `${companyNameSql('company_name')} ` +
  'FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ' +
  'LEFT JOIN companies c ON c.id = w.company_id ' +
  'LEFT JOIN project_companies pc ON pc.project_id = pw.project_id AND pc.company_id = w.company_id ' +
  'WHERE pw.project_id = $1 ORDER BY w.birth_date, w.id';

/** Every worker assigned to the project, ordered by birth date. */
export async function loadAgeReportWorkers(db: SqlHandle, projectId: number): Promise<AgeReportWorker[]> {
  const rows = await db.select<Row>(AGE_WORKERS_SQL, [projectId]);
  return rows.map((r) => ({
    name: `${str(r.last_name)} ${str(r.first_name)}`.trim(),
    companyName: str(r.company_name),
    birthDate: str(r.birth_date),
    occupation: str(r.occupation),
    healthCheckDate: str(r.health_check_date),
  }));
}

export async function loadAgeReport(
  db: SqlHandle,
  project: OneCompanyProject,
  kind: AgeReportKind,
  options: OutputOptions = {},
  batch?: SharedBatch,
): Promise<Uint8Array> {
  const company = await ownCompanyName(db);
  const workers = await loadAgeReportWorkers(db, project.id);
  return await renderAgeReportPdf(kind, project.project_name, company, workers, { today: options.today ?? todayIso() }, batch);
}
