/**
 * What the received-documents wizard loads from the database: the request or
 * the receipt preview, the project's structure, the field bases and sheet
 * choices, the registered workers to compare with, and the items each
 * company can receive.
 */
import { getDb } from '../data/connection';
import { getRequestByRequestId } from '../data/db_requests';
import type { ProjectRecord, SubmissionRequestRecord } from '../data/records';
import { applyExternalChecklist, parseExternalChecklist } from '../exchange/external_checklist';
import type { ExternalChecklistRow, SheetChoice } from '../exchange/external_types';
import { mergeFormBases, validFormBases } from '../exchange/form_bases';
import type { FormBasis } from '../exchange/form_types';
import { loadCompanyPackageData, type CompanyPackageData } from '../exchange/request_workflow';
import { loadWriteState, templateBases } from '../exchange/write_state';
import { companyMatchKeyFn, companyNameKey, parseTier } from '../rules/name_keys';
import { companyScopedKey, requestItemsFor, type ItemsRequest, type RequestItem } from '../rules/request_items';
import type { CopyChecklistRow } from './copy_kinds';
import { recordsToImport } from './import_records';
import * as T from './import_texts';
import type { ReceivedEntry } from './pick_received';
import { withReceivedVehicleCopies } from './foreign_rounds';
import { primeNameOf, receiptPreviewRequest } from './received_import';
import type { WizardMode, AssignedName } from './wizard_model';
import type { RegisteredWorkerData } from './worker_import_rows';

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim();
}

export interface WizardContext {
  mode: WizardMode;
  project: ProjectRecord;
  row: SubmissionRequestRecord;
  assigned: AssignedName[];
  companies: { id: number; company_name: string }[];
  primeName: string;
  bases: FormBasis[];
  sheetChoices: SheetChoice[];
  checklist: ExternalChecklistRow[];
  checklistRows: CopyChecklistRow[];
  optionalInsuranceName: string | null;
  /** Receipt mode: the project's requests and receipts by company id. */
  requestsByCompany: Map<number, SubmissionRequestRecord>;
}

function parseRequestJson(row: SubmissionRequestRecord): ItemsRequest & { foreign_bases?: unknown } {
  try {
    const value = JSON.parse(row.request_json) as ItemsRequest & { foreign_bases?: unknown };
    return value && Array.isArray(value.docs) ? value : { docs: [] };
  } catch {
    return { docs: [] };
  }
}

/** Loads everything the wizard reads before and after picking files. */
export async function loadWizardContext(project: ProjectRecord, mode: WizardMode, requestId?: string): Promise<WizardContext> {
  const db = await getDb();
  const fresh = (await db.select<ProjectRecord>('SELECT * FROM projects WHERE id = $1', [project.id]))[0];
  if (!fresh) throw new Error('工事が見つかりません');
  let row: SubmissionRequestRecord;
  if (mode === 'request') {
    const found = requestId ? await getRequestByRequestId(requestId) : null;
    if (!found || Number(found.project_id) !== Number(project.id)) throw new Error(T.REQUEST_NOT_FOUND_TEXT);
    row = found;
  } else {
    row = receiptPreviewRequest(fresh);
  }
  const assigned = await db.select<AssignedName>(
    'SELECT pc.company_id, c.company_name, pc.role, pc.parent_company_id FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id',
    [project.id],
  );
  const companies = await db.select<{ id: number; company_name: string }>('SELECT id, company_name FROM companies ORDER BY id');
  const writeState = await loadWriteState(project.id);
  const request = parseRequestJson(row);
  const bases = mergeFormBases(validFormBases(request.foreign_bases), templateBases(writeState));
  const sheetChoices = (writeState.sheetChoices ?? []).map((c) => ({ shape: c.shape, form: c.form }));
  const checklist = parseExternalChecklist(text(fresh.foreign_checklist_json));
  const checklistRows = checklist.map((r) => ({ key: r.key, title: r.title, note: r.note }));
  const optional = checklist.find((r) => r.key === 'optional_insurance' && /任意保険|任意自動車保険/u.test(r.title));
  const requests = await db.select<SubmissionRequestRecord>('SELECT * FROM submission_requests WHERE project_id = $1', [project.id]);
  return {
    mode,
    project: fresh,
    row,
    assigned,
    companies,
    primeName: primeNameOf(fresh, assigned),
    bases,
    sheetChoices,
    checklist,
    checklistRows,
    optionalInsuranceName: optional ? optional.title : null,
    requestsByCompany: new Map(requests.map((r) => [Number(r.company_id), r])),
  };
}

/** Registered companies, workers, qualifications and foreign data to compare the read workers with. */
export async function loadRegisteredWorkers(): Promise<RegisteredWorkerData> {
  const db = await getDb();
  const [companies, workers, qualifications, foreign] = await Promise.all([
    db.select<{ id: number; company_name: string }>('SELECT id, company_name FROM companies'),
    db.select<Record<string, unknown>>('SELECT * FROM workers'),
    db.select<{ worker_id: number; qualification_name: string }>('SELECT worker_id, qualification_name FROM qualifications'),
    db.select<Record<string, unknown>>('SELECT * FROM foreign_worker_info'),
  ]);
  return { companies, workers, qualifications, foreign };
}

/**
 * The items each company of the entries can receive, by company key: for an
 * assigned company from its own request (or the wizard's request) and its
 * registered data; for a new company from the request and the package its
 * sheets would make. Placeholders stand in for what is not yet known.
 */
export async function loadItemsByCompany(ctx: WizardContext, entries: readonly ReceivedEntry[]): Promise<Map<string, RequestItem[]>> {
  const keyOf = companyMatchKeyFn(entries.filter((e) => e.enabled));
  const base = parseRequestJson(ctx.row);
  const out = new Map<string, RequestItem[]>();
  const names = [...new Set(entries.map((e) => text(e.companyName)).filter((n) => keyOf(n) !== ''))];
  for (const name of names) {
    const key = keyOf(name);
    if (out.has(key)) continue;
    const fold = companyNameKey(name);
    const hits = ctx.assigned.filter((a) => a.role !== '元請' && companyNameKey(a.company_name) === fold);
    const own = entries.filter((e) => keyOf(e.companyName) === key);
    const matched = own.find((e) => typeof e.matchedCompanyId === 'number')?.matchedCompanyId;
    const assigned = typeof matched === 'number' ? ctx.assigned.find((a) => a.company_id === matched) : hits.length === 1 ? hits[0] : undefined;
    let request: ItemsRequest = base;
    let data: CompanyPackageData | { company: Record<string, unknown> };
    const tier = Math.max(1, parseTier(own.find((e) => text(e.tier) !== '')?.tier ?? assigned?.role ?? ''));
    if (assigned) {
      const ownRow = ctx.mode === 'receipt' ? ctx.requestsByCompany.get(assigned.company_id) : undefined;
      if (ownRow) request = parseRequestJson(ownRow);
      data = await loadCompanyPackageData(ctx.project.id, assigned.company_id);
    } else {
      const pkg = recordsToImport(
        own.flatMap((e) => e.sheets),
        name,
        '',
      ).pkg;
      data = { company: pkg.company, assignment: pkg.assignment, workers: pkg.workers, machines: pkg.machines, siteRecords: pkg.site_records };
    }
    const withChecklist =
      ctx.checklist.length > 0
        ? (applyExternalChecklist(
            {
              ...request,
              docs: request.docs.map((d) => ({ ...d, title: d.title ?? '', requested: d.requested === true, condition: d.condition ?? '' })),
              custom_docs: (request.custom_docs ?? []).map((c) => ({
                id: c.id,
                title: c.title,
                what: c.what ?? '',
                target: c.target === 'worker' ? ('worker' as const) : ('company' as const),
                template_name: '',
              })),
              foreign_checklist: ctx.checklist,
            },
            tier,
            assigned?.company_id ?? null,
          ) as ItemsRequest)
        : request;
    let items = requestItemsFor({ ...withChecklist, target: { company_name: name } }, withReceivedVehicleCopies(data, own), { placeholders: true });
    if (ctx.mode === 'request' && assigned) items = items.map((i) => ({ ...i, key: companyScopedKey(ctx.row.company_id, assigned.company_id, i.key) }));
    out.set(key, items);
  }
  return out;
}
