// The prime's forms filled for the own company and the companies below it,
// planned in memory first so the clerk can check them, then saved in one go.
// The forms returned earlier by lower companies add the records that only
// they hold (retirement counts and the like), so they are read here, where
// the imported rounds are known.
import { saveRequest } from '../data/db_requests';
import { exists, mkdir, readDir, writeFile } from '../host/fs';
import { open } from '../host/dialog';
import { joinPath, pathLimitFor, safeFileName, safeFileStem, uniqueFileName } from '../data/file_name_rules';
import { parseTier } from '../rules/name_keys';
import { agePolicyOf } from '../exchange/form_bases';
import { base64ToBytes } from '../exchange/form_cells';
import { writeIntakeSheet } from '../exchange/intake_sheet_write';
import { buildCompanyPackage } from '../exchange/package_db';
import { fillPrimeForm, type FillContext, type FillMode, type FillRecord } from '../exchange/prime_form_fill';
import {
  buildCompanyRequest,
  loadCompanyPackageData,
  loadRequestProjectData,
  requesterFor,
  type AssignedRow,
  type RequestProjectData,
} from '../exchange/request_workflow';
import { dueDateDefault } from '../exchange/request_values';
import type { SubmissionRequest } from '../exchange/submission_request';
import { TEMPLATE_MAX_BYTES, TEMPLATE_TOO_LARGE } from '../exchange/write_templates';
import { loadWriteState } from '../exchange/write_state';
import { importedEntriesByCompany, parseForeignRounds } from './foreign_rounds';

export const COMPANY_NOT_ON_PROJECT = '出力する会社が施工体制にありません';
export const NOTHING_TO_WRITE = '元請が求める様式と一致する出力対象がありません。チェック表・様式・次数を確認してください';
export const FOLDER_TOO_DEEP = '保存先が深すぎます。浅いフォルダを選んでください';
export const SAVE_FOLDER_TITLE = '元請へ返す書類の保存先';
export const NO_REQUEST_COMPANY = '依頼先の会社がありません';
export const DOWNSTREAM_NOTE = '配下の会社の分もまとめて返送してください。';

/** One workbook to save: a filled copy of a prime form, or an intake sheet for a lower company. */
export interface ForeignPlanEntry {
  name: string;
  company: string;
  bytes: Uint8Array;
  /** The entry's unwritten notes as lines. */
  warnings: string[];
  addedSheets: string[];
  /** With a request, the saving also records it for the company. */
  request?: SubmissionRequest;
  companyId?: number;
  projectId?: number;
}

export interface ForeignPlan {
  plans: ForeignPlanEntry[];
  warnings: string[];
}

function str(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** The own company and every assigned company below it. */
export function companySubtree(assigned: readonly Pick<AssignedRow, 'company_id' | 'parent_company_id'>[], ownId: number): number[] {
  const inside = new Set([ownId]);
  for (let grew = true; grew;) {
    grew = false;
    for (const a of assigned) {
      if (!inside.has(a.company_id) && a.parent_company_id !== null && inside.has(a.parent_company_id)) {
        inside.add(a.company_id);
        grew = true;
      }
    }
  }
  return assigned.filter((a) => inside.has(a.company_id)).map((a) => a.company_id);
}

/** Per company id, per form id: the records read from the forms it returned. */
function additionalRecords(data: RequestProjectData): Map<number, Record<string, FillRecord[]>> {
  const out = new Map<number, Record<string, FillRecord[]>>();
  for (const [requestCompany, row] of data.requests) {
    for (const entry of importedEntriesByCompany(parseForeignRounds(row.foreign_json))) {
      const companyId = Number(entry.companyId ?? entry.matchedCompanyId ?? requestCompany);
      const byForm = out.get(companyId) ?? {};
      for (const sheet of Array.isArray(entry.sheets) ? entry.sheets : []) {
        if (!sheet || typeof sheet.form !== 'string' || !Array.isArray(sheet.records)) continue;
        const list = byForm[sheet.form] ?? [];
        for (const record of sheet.records) if (record && typeof record.values === 'object') list.push({ ...record.values });
        byForm[sheet.form] = list;
      }
      out.set(companyId, byForm);
    }
  }
  return out;
}

interface CompanyPlace {
  name: string;
  tier: number;
  parentName: string;
  firstName: string;
}

/** The company's tier, its parent's name and the first-tier company above it (or itself). */
function companyPlace(data: RequestProjectData, companyId: number): CompanyPlace {
  const byId = new Map(data.assigned.map((a) => [a.company_id, a] as const));
  const own = byId.get(companyId);
  if (!own) throw new Error(COMPANY_NOT_ON_PROJECT);
  const tier = Math.max(1, parseTier(own.role));
  const parent = own.parent_company_id === null ? undefined : byId.get(own.parent_company_id);
  let first = own;
  const seen = new Set<number>([own.company_id]);
  while (Math.max(1, parseTier(first.role)) > 1 && first.parent_company_id !== null) {
    const up = byId.get(first.parent_company_id);
    if (!up || seen.has(up.company_id)) break;
    seen.add(up.company_id);
    first = up;
  }
  return { name: str(own.company_name), tier, parentName: str(parent?.company_name), firstName: str(first.company_name) };
}

function templateBytes(name: string, data: string): Uint8Array {
  // Base64 takes four characters for three bytes: a stored text this long is refused before it is decoded.
  if (Math.floor((data.length * 3) / 4) > TEMPLATE_MAX_BYTES + 2) throw new Error(`${name}：${TEMPLATE_TOO_LARGE}`);
  return base64ToBytes(data);
}

/** Fills every registered template for each chosen company. */
export async function planForeignOutput(projectId: number, companyIds: readonly number[], mode: FillMode, today: string): Promise<ForeignPlan> {
  const state = await loadWriteState(projectId);
  const data = await loadRequestProjectData(projectId);
  const extra = additionalRecords(data);
  const plans: ForeignPlanEntry[] = [];
  const warnings: string[] = [];
  const used = new Set<string>();
  const p = data.project;
  for (const companyId of companyIds) {
    const place = companyPlace(data, companyId);
    const held = await loadCompanyPackageData(projectId, companyId);
    const pkg = await buildCompanyPackage({
      companyId,
      onlyProjectId: projectId,
      projectName: str(p.project_name),
      assignment: held.assignment,
      machines: held.machines,
      siteRecords: held.siteRecords,
    });
    const context: FillContext = {
      project_name: str(p.project_name),
      prime_name: str(p.prime_contractor),
      first_company_name: place.firstName,
      project_start_date: str(p.start_date),
      project_end_date: str(p.end_date),
    };
    for (const template of state.templates) {
      const result = await fillPrimeForm(templateBytes(template.name, template.data), {
        pkg,
        tier: place.tier,
        companyId,
        parentName: place.parentName,
        checklist: data.foreignChecklist,
        bases: template.bases,
        agePolicy: agePolicyOf(template.bases),
        context,
        mode,
        today,
        additionalRecords: extra.get(companyId) ?? {},
      });
      const lines = result.unwritten.map((n) => `${place.name}／${template.name}／${n.sheet}／${n.field}：${n.reason}`);
      warnings.push(...lines);
      if (result.bytes) {
        plans.push({
          name: uniqueFileName(safeFileName(`${place.name}_${template.name}`, 100), used),
          company: place.name,
          bytes: result.bytes,
          warnings: lines,
          addedSheets: result.addedSheets,
        });
      }
    }
  }
  if (plans.length === 0) warnings.push(NOTHING_TO_WRITE);
  return { plans, warnings };
}

/** The intake sheet and request for a company below, to pass on. */
export async function prepareDownstreamIntake(projectId: number, companyId: number, today: string): Promise<ForeignPlanEntry> {
  const data = await loadRequestProjectData(projectId);
  const company = data.determination.companies.find((c) => c.companyId === companyId);
  if (!company) throw new Error(NO_REQUEST_COMPANY);
  const party = requesterFor(data);
  const request = await buildCompanyRequest({
    reqs: data,
    company,
    party,
    today,
    dueDate: dueDateDefault(today),
    requestedOverride: null,
    electronicConsent: null,
    note: DOWNSTREAM_NOTE,
  });
  const bytes = await writeIntakeSheet({
    request,
    projectName: str(data.project.project_name),
    requesterName: party.company_name,
    createdAt: today,
    companyName: company.companyName,
    note: DOWNSTREAM_NOTE,
  });
  return {
    name: safeFileName(`${company.companyName}_入力用シート.xlsx`, 100),
    company: company.companyName,
    bytes,
    warnings: [],
    addedSheets: [],
    request,
    companyId,
    projectId,
  };
}

async function namesIn(folder: string): Promise<string[]> {
  try {
    if (!(await exists(folder))) return [];
    return (await readDir(folder)).map((e) => e.name);
  } catch {
    return [];
  }
}

/**
 * Asks for a folder and writes every entry into a folder of its company;
 * null when the dialog is cancelled. Every path is checked before the first
 * file is written, so a folder that is too deep leaves nothing behind.
 */
export async function saveForeignOutput(plans: readonly ForeignPlanEntry[]): Promise<string[] | null> {
  const picked = await open({ directory: true, recursive: true, multiple: false, title: SAVE_FOLDER_TITLE });
  const folder = Array.isArray(picked) ? (picked[0] ?? null) : picked;
  if (folder === null) return null;
  const taken = new Map<string, Set<string>>();
  const targets: { dir: string; path: string; entry: ForeignPlanEntry }[] = [];
  for (const entry of plans) {
    const dir = joinPath(folder, safeFileStem(entry.company || '会社'));
    let used = taken.get(dir);
    if (!used) {
      used = new Set((await namesIn(dir)).map((n) => n.toLowerCase()));
      taken.set(dir, used);
    }
    const path = joinPath(dir, uniqueFileName(entry.name, used));
    if (path.length > pathLimitFor(path)) throw new Error(FOLDER_TOO_DEEP);
    targets.push({ dir, path, entry });
  }
  for (const dir of taken.keys()) await mkdir(dir, { recursive: true });
  for (const t of targets) await writeFile(t.path, t.entry.bytes);
  for (const { entry } of targets) {
    if (!entry.request || entry.companyId === undefined || entry.projectId === undefined) continue;
    await saveRequest({
      requestId: entry.request.request_id,
      projectId: entry.projectId,
      companyId: entry.companyId,
      dueDate: entry.request.due_date,
      requestJson: JSON.stringify(entry.request),
    });
  }
  return targets.map((t) => t.path);
}
