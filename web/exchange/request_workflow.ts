// The data of the request workflow: what a project's requests are built from,
// the request of one company, the prime's own documents as choices, the data
// a return is checked against, and the picked request file.
import { getDb } from '../data/connection';
import { getProjectRequests } from '../data/db_requests';
import { PROJECT_READ_COLUMNS_SQL, updateProjectKeeping } from '../data/db_projects';
import { chooseProjectFolder, ensureFolderOrChoose } from '../data/project_folders';
import type { ProjectRecord, SubmissionRequestRecord } from '../data/records';
import { notRetiredSql } from '../data/retirement';
import { SITE_RECORD_KINDS, SITE_RECORD_KIND_KEYS, type SiteRecordKind } from '../data/site_record_kinds';
import { open } from '../host/dialog';
import { readFile, stat } from '../host/fs';
import { determineProject, type AssignedCompany, type ProjectDetermination } from '../rules/determination';
import { isSpecifiedSkilled1 } from '../rules/worker_rules';
import { applyExternalChecklist, parseExternalChecklist } from './external_checklist';
import type { ExternalChecklistRow } from './external_types';
import type { FormBasis } from './form_types';
import {
  buildSubmissionRequest,
  newRequestId,
  orderRequestMembers,
  parseRequestText,
  type RequestCustomDocInput,
  type SubmissionRequest,
} from './submission_request';
import { assertReadableSize } from './workbook_load';
import { loadWriteState, templateBases } from './write_state';

type Row = Record<string, unknown>;

export type RequestCompany = ProjectDetermination['companies'][number];

export interface AssignedRow extends Row {
  id: number;
  project_id: number;
  company_id: number;
  role: string;
  parent_company_id: number | null;
  company_name: string;
  license_type: string;
  license_number: string;
  company_phone: string;
}

export interface RequestProjectData {
  project: ProjectRecord;
  determination: ProjectDetermination;
  assigned: AssignedRow[];
  requests: Map<number, SubmissionRequestRecord>;
  foreignChecklist: ExternalChecklistRow[];
  /** Set only when the caller asked to see past an unreadable checklist record: the reader's text, the rows above left empty. */
  foreignChecklistError?: string;
  foreignBases: FormBasis[];
  /** Set only when the caller asked to see past an unreadable prime-form record: its text, the bases above left empty. */
  foreignBasesError?: string;
}

export interface LoadRequestOptions {
  /**
   * An unreadable checklist record normally stops the load: anything built or stored from it would
   * silently drop the prime's marks. A view that only shows the requests may ask to go on without
   * the checklist and show its text instead. The same holds for an unreadable prime-form record
   * (the stored forms and their bases): with 'report' the load goes on without its bases.
   */
  unreadableChecklist?: 'throw' | 'report';
}

export interface CompanyPackageData {
  company: Row;
  assignment: Row | null;
  workers: { worker: Row; qualifications: Row[]; foreign: Row | null }[];
  machines: Row[];
  siteRecords: Record<SiteRecordKind, Row[]>;
  answers: Record<string, string>;
}

const PRIME_ROLE = '元請';

function str(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function flag(value: unknown): boolean | null {
  if (value === 1 || value === '1' || value === true) return true;
  if (value === 0 || value === '0' || value === false) return false;
  return null;
}

function money(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

async function projectRow(projectId: number): Promise<ProjectRecord> {
  const db = await getDb();
  const rows = await db.select<ProjectRecord>(`SELECT ${PROJECT_READ_COLUMNS_SQL} FROM projects WHERE id = $1`, [projectId]);
  if (!rows[0]) throw new Error('工事が見つかりません');
  return rows[0];
}

/** Per company of the project: its assigned, not retired specified skilled workers (i). */
async function specifiedSkilledCounts(projectId: number): Promise<Map<number, number>> {
  const db = await getDb();
  const rows = await db.select<{ company_id: number; residence_status: string | null }>(
    'SELECT w.company_id, f.residence_status FROM project_workers pw JOIN workers w ON w.id = pw.worker_id ' +
      `JOIN foreign_worker_info f ON f.worker_id = w.id WHERE pw.project_id = $1 AND ${notRetiredSql('w')}`,
    [projectId],
  );
  const counts = new Map<number, number>();
  for (const r of rows) if (isSpecifiedSkilled1(r.residence_status)) counts.set(r.company_id, (counts.get(r.company_id) ?? 0) + 1);
  return counts;
}

export async function loadRequestProjectData(projectId: number, options: LoadRequestOptions = {}): Promise<RequestProjectData> {
  const project = await projectRow(projectId);
  const db = await getDb();
  const assigned = await db.select<AssignedRow>(
    'SELECT pc.*, c.company_name AS company_name, c.license_type AS license_type, c.license_number AS license_number, c.phone AS company_phone ' +
      'FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id',
    [projectId],
  );
  const skilled = await specifiedSkilledCounts(projectId);
  const companies: AssignedCompany[] = assigned.map((a) => ({
    companyId: a.company_id,
    companyName: str(a.company_name),
    role: str(a.role),
    parentCompanyId: a.parent_company_id ?? null,
    contractAmount: money(a.contract_amount),
    contractDate: str(a.contract_date),
    licenseType: str(a.license_type),
    licenseNumber: str(a.license_number),
    workContent: str(a.work_content),
    specificSpecialtyWork: str(a.specific_specialty_work),
    engineerExclusive: str(a.engineer_exclusive),
    managerEngineer: str(a.manager_engineer),
    chiefEngineer: str(a.chief_engineer),
    specifiedSkilledCount: skilled.get(a.company_id) ?? 0,
  }));
  const determination = determineProject(
    {
      publicWorks: flag(project.public_works),
      buildingIchishiki: flag(project.building_ichishiki),
      importantFacility: flag(project.important_facility),
      contractAmount: money(project.contract_amount),
    },
    companies,
  );
  const requests = new Map<number, SubmissionRequestRecord>();
  for (const r of await getProjectRequests(projectId)) requests.set(r.company_id, r);
  let foreignChecklist: ExternalChecklistRow[] = [];
  let foreignChecklistError: string | undefined;
  try {
    foreignChecklist = parseExternalChecklist(str(project.foreign_checklist_json));
  } catch (e) {
    if (options.unreadableChecklist !== 'report') throw e;
    foreignChecklistError = e instanceof Error ? e.message : String(e);
  }
  let foreignBases: FormBasis[] = [];
  let foreignBasesError: string | undefined;
  try {
    foreignBases = templateBases(await loadWriteState(projectId));
  } catch (e) {
    if (options.unreadableChecklist !== 'report') throw e;
    foreignBasesError = e instanceof Error ? e.message : String(e);
  }
  const data: RequestProjectData = { project, determination, assigned, requests, foreignChecklist, foreignBases };
  if (foreignChecklistError !== undefined) data.foreignChecklistError = foreignChecklistError;
  if (foreignBasesError !== undefined) data.foreignBasesError = foreignBasesError;
  return data;
}

function primeOf(data: Pick<RequestProjectData, 'assigned'>): AssignedRow | null {
  return data.assigned.find((a) => a.role === PRIME_ROLE) ?? null;
}

export function requesterFor(data: Pick<RequestProjectData, 'project' | 'assigned'>): SubmissionRequest['requester'] {
  const p = data.project;
  const prime = primeOf(data);
  return {
    company_name: str(prime?.company_name) || str(p.prime_contractor),
    person: str(p.request_person) || str(p.site_agent),
    phone: str(p.request_phone) || str(prime?.company_phone),
    email: str(p.request_email),
    submit_to: str(p.submit_to),
  };
}

export interface CompanyRequestInput {
  reqs: RequestProjectData;
  company: RequestCompany;
  party: SubmissionRequest['requester'];
  today: string;
  dueDate?: string | null;
  requestedOverride?: Readonly<Record<string, boolean>> | null;
  electronicConsent?: { obtained?: boolean; date?: string | null } | null;
  note?: string | null;
  customDocs?: readonly RequestCustomDocInput[] | null;
  /** Request ids that must not be drawn (ids already stored elsewhere). */
  takenIds?: ReadonlySet<string>;
}

/** A new id that no stored request (and none of `taken`) carries. */
export async function unusedRequestId(today: string, taken: ReadonlySet<string> = new Set()): Promise<string> {
  const db = await getDb();
  for (;;) {
    const id = newRequestId(today);
    if (taken.has(id)) continue;
    const rows = await db.select('SELECT 1 AS found FROM submission_requests WHERE request_id = $1', [id]);
    if (rows.length === 0) return id;
  }
}

export async function buildCompanyRequest(input: CompanyRequestInput): Promise<SubmissionRequest> {
  const { reqs, company } = input;
  // A request built without the prime's checklist would ask for documents it switched off (or miss its own).
  if (reqs.foreignChecklistError !== undefined) throw new Error(reqs.foreignChecklistError);
  // Nor may it leave out the bases of the prime's registered forms without saying so.
  if (reqs.foreignBasesError !== undefined) throw new Error(reqs.foreignBasesError);
  const stored = reqs.requests.get(company.companyId);
  const requestId = stored?.request_id ? stored.request_id : await unusedRequestId(input.today, input.takenIds);
  const p = reqs.project;
  const prime = primeOf(reqs);
  const assignment = reqs.assigned.find((a) => a.company_id === company.companyId) ?? null;
  const built = buildSubmissionRequest({
    requestId,
    createdAt: input.today,
    dueDate: input.dueDate,
    determination: reqs.determination,
    company,
    project: {
      name: str(p.project_name),
      client_name: str(p.client_name),
      site_address: str(p.site_address),
      start_date: str(p.start_date),
      end_date: str(p.end_date),
      public_works: flag(p.public_works),
      building_ichishiki: flag(p.building_ichishiki),
    },
    prime: { company_name: str(prime?.company_name) || str(p.prime_contractor), license_number: str(prime?.license_number) },
    requester: input.party,
    target: {
      company_name: company.companyName,
      role: company.role,
      parent_company_name: company.parentName,
      contract_amount: money(assignment?.contract_amount),
      contract_date: str(assignment?.contract_date),
      work_content: str(assignment?.work_content),
      work_start_date: str(assignment?.work_start_date),
      work_end_date: str(assignment?.work_end_date),
    },
    requestedOverride: input.requestedOverride,
    electronicConsent: input.electronicConsent,
    note: input.note,
    customDocs: input.customDocs,
  });
  const request = { ...built } as SubmissionRequest;
  if (reqs.foreignChecklist.length > 0) request.foreign_checklist = reqs.foreignChecklist as unknown as Record<string, unknown>[];
  request.foreign_bases = reqs.foreignBases as unknown as Record<string, unknown>[];
  return orderRequestMembers(applyExternalChecklist(request, company.tier, company.companyId));
}

export interface CustomDocChoice {
  id: number;
  title: string;
  what: string;
  target: 'worker' | 'company';
  template_name: string;
  default_on: boolean;
}

export async function loadCustomDocChoices(): Promise<CustomDocChoice[]> {
  const db = await getDb();
  const rows = await db.select<Row>(
    "SELECT id, title, what, target, default_on, template_name, CASE WHEN COALESCE(template_data, '') != '' THEN 1 ELSE 0 END AS has_template FROM custom_docs ORDER BY id",
  );
  return rows.map((r) => ({
    id: Number(r.id),
    title: str(r.title),
    what: str(r.what),
    target: r.target === 'worker' ? 'worker' : 'company',
    template_name: Number(r.has_template) === 1 ? str(r.template_name) : '',
    default_on: Number(r.default_on) === 1,
  }));
}

export async function loadCompanyPackageData(
  projectId: number,
  companyId: number,
  answers: Readonly<Record<string, string>> = {},
): Promise<CompanyPackageData> {
  const db = await getDb();
  const company = (await db.select<Row>('SELECT * FROM companies WHERE id = $1', [companyId]))[0] ?? {};
  const assignment = (await db.select<Row>('SELECT * FROM project_companies WHERE project_id = $1 AND company_id = $2', [projectId, companyId]))[0] ?? null;
  const workerRows = await db.select<Row>(
    'SELECT w.* FROM workers w JOIN project_workers pw ON pw.worker_id = w.id ' +
      `WHERE pw.project_id = $1 AND w.company_id = $2 AND ${notRetiredSql('w')} ORDER BY w.last_name, w.first_name, w.id`,
    [projectId, companyId],
  );
  const ids = workerRows.map((w) => Number(w.id));
  const quals = new Map<number, Row[]>();
  const foreign = new Map<number, Row>();
  if (ids.length > 0) {
    const marks = ids.map((_, i) => `$${i + 1}`).join(', ');
    for (const q of await db.select<Row>(`SELECT * FROM qualifications WHERE worker_id IN (${marks}) ORDER BY id`, ids)) {
      const list = quals.get(Number(q.worker_id)) ?? [];
      list.push(q);
      quals.set(Number(q.worker_id), list);
    }
    for (const f of await db.select<Row>(`SELECT * FROM foreign_worker_info WHERE worker_id IN (${marks}) ORDER BY id`, ids)) {
      if (!foreign.has(Number(f.worker_id))) foreign.set(Number(f.worker_id), f);
    }
  }
  const machines = await db.select<Row>('SELECT * FROM project_machines WHERE project_id = $1 AND company_id = $2 ORDER BY id', [projectId, companyId]);
  const siteRecords = {} as Record<SiteRecordKind, Row[]>;
  for (const kind of SITE_RECORD_KIND_KEYS) {
    // The table name comes from our own fixed list, never from input.
    siteRecords[kind] = await db.select<Row>(`SELECT * FROM ${SITE_RECORD_KINDS[kind].table} WHERE project_id = $1 AND company_id = $2 ORDER BY id`, [
      projectId,
      companyId,
    ]);
  }
  return {
    company,
    assignment,
    workers: workerRows.map((w) => ({ worker: w, qualifications: quals.get(Number(w.id)) ?? [], foreign: foreign.get(Number(w.id)) ?? null })),
    machines,
    siteRecords,
    answers: { ...answers },
  };
}

const REQUEST_FILE_FILTER = { name: '提出依頼ファイル（.json）', extensions: ['json'] };

/** Asks for a request file and reads it; null when cancelled; the reader's problems are thrown joined by line breaks. */
export async function pickRequestFile(): Promise<{ request: SubmissionRequest; filePath: string } | null> {
  const picked = await open({ multiple: false, filters: [REQUEST_FILE_FILTER] });
  const filePath = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (filePath === null) return null;
  // The size first: a huge file is refused before it is read into memory.
  assertReadableSize((await stat(filePath)).size);
  const bytes = await readFile(filePath);
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    throw new Error('ファイルを読み取れませんでした（JSONとして解析できません）');
  }
  // The decoder keeps the byte-order mark so that the reader ignores exactly one.
  const read = parseRequestText(text);
  if (!read.ok || !read.request) throw new Error(read.errors.join('\n'));
  return { request: read.request, filePath };
}

/** The project's document folder, made ready; null when the user chooses none. */
export async function ensureProjectFolder(project: Pick<ProjectRecord, 'id' | 'project_name' | 'doc_folder'>): Promise<string | null> {
  const stored = str(project.doc_folder).trim();
  const folder = stored !== '' ? await ensureFolderOrChoose(stored, str(project.project_name)) : await chooseProjectFolder(str(project.project_name));
  if (folder === null) return null;
  if (folder !== stored) await updateProjectKeeping(project.id, { doc_folder: folder });
  return folder;
}
