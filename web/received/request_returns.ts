// Returns of submission requests: matching a returned file to its request,
// merging it, and checking the request again whenever anything about it
// changes. The check decides the request's status and is stored with it.
import type ExcelJS from 'exceljs';
import { withBackupFirst } from '../data/backup';
import { getDb } from '../data/connection';
import { ui } from '../core/terminology';
import { todayIso } from '../data/dates';
import { sha256Hex } from '../data/values';
import { getItemStates, getRequestByRequestId, saveRequestCheck } from '../data/db_requests';
import type { SubmissionRequestRecord } from '../data/records';
import { readFile } from '../host/fs';
import { applyExternalChecklist, checklistChoiceFor, isItemCovered, isKnownFormFor } from '../exchange/external_checklist';
import { analyzeExternalWorkbook, analyzeLoadedWorkbook } from '../exchange/external_workbook';
import { copyWorkbook, loadWorkbook } from '../exchange/workbook_load';
import type { AnalysedSheet, ExternalChecklistRow } from '../exchange/external_types';
import type { PickedReturn } from '../exchange/intake_files';
import { agePolicyOf, mergeFormBases, validFormBases } from '../exchange/form_bases';
import type { FormBasis } from '../exchange/form_types';
import { returnNameMismatch } from '../exchange/package';
import { packageToIntake } from '../exchange/package_intake';
import { mergeSubmissionPackage, OVERWRITE_CHOICE_RETURN, type PackageMergeResult } from '../exchange/package_merge';
import { remapSheetCompany } from '../exchange/reported_companies';
import { loadCompanyPackageData } from '../exchange/request_workflow';
import { splitRecordsByCompany } from '../exchange/sheet_companies';
import { parseExternalChecklist } from '../exchange/external_checklist';
import { parseReceivedPaper, parseStoredAnswers, readStoredRequest, type SubmissionRequest } from '../exchange/submission_request';
import { applyValueReviews } from '../exchange/value_reviews';
import { loadWriteState, WRITE_STATE_UNREADABLE, type ExternalFormTemplates } from '../exchange/write_state';
import type { FindingKind } from '../rules/findings';
import { findKnownForm } from '../rules/known_forms';
import { companyMatchKeyFn, parseTier, type RosterSource } from '../rules/name_keys';
import { documentIssues } from '../rules/return_checks';
import { returnResultMessage } from '../rules/return_message';
import { companyScopedKey, itemLabel, openItems, reconcileItemStates, requestItemsFor, type ItemWithState, type StoredItemState } from '../rules/request_items';
import type { ReceivedCopy } from './copy_findings';
import { crossDocumentFindings } from './cross_document_findings';
import { importedEntriesByCompany, parseForeignRounds, withReceivedVehicleCopies, type ImportedEntry, type ReturnRounds } from './foreign_rounds';

type Row = Record<string, unknown>;

export type RequestStatus = 'sent' | 'incomplete' | 'complete';

export interface CheckIssue {
  doc: string;
  docTitle: string;
  target: string;
  item: string;
  kind: FindingKind;
  companyId: number | null;
  [member: string]: unknown;
}

export interface CheckPending {
  key: string;
  title: string;
  condition: string;
  itemKey: string;
}

export interface ForeignDocumentState {
  companyId: number;
  companyName: string;
  form: string;
  title: string;
  state: 'missing' | 'received' | 'blank' | 'unresolved';
  blankReturned: boolean;
}

export interface ReturnCheck {
  issues: CheckIssue[];
  notices: string[];
  items: ItemWithState[];
  paperPending: CheckPending[];
  foreignDocuments: ForeignDocumentState[];
  foreignCopies: Row[];
  returnFiles: string[];
  /**
   * What the prime itself still has to do for this request (shown on the
   * requests tab only): never part of the notice or the reminder, and never
   * a reason for "incomplete".
   */
  primeTasks?: string[];
  complete: boolean;
}

/** The prime's own task when no checklist says what the companies below a first-tier company must send. */
export function lowerTierChecklistTask(companyName: string): string {
  return ui`${companyName}：配下会社に求める書類を提出書類一覧で指定してください（「3. 依頼書に載せる内容」の「提出書類の選択・外部様式の基準・独自書類」で登録します）`;
}

export interface ReturnMatch {
  loaded: PickedReturn;
  requestRow: SubmissionRequestRecord | null;
  request: SubmissionRequest | null;
  preview: ReturnType<typeof documentIssues> | null;
  problem: string;
  /** The refusal text when the return carries another company's name; empty when the names agree. */
  nameMismatch: string;
}

function str(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function statusOf(check: ReturnCheck, receivedAt: string): RequestStatus {
  if (check.complete) return 'complete';
  return receivedAt.trim() !== '' ? 'incomplete' : 'sent';
}

// Matching and importing.

export async function matchReturnToRequest(projectId: number, loaded: PickedReturn): Promise<ReturnMatch> {
  const id = str(loaded.pkg.response?.request_id).trim();
  const base: ReturnMatch = { loaded, requestRow: null, request: null, preview: null, problem: '', nameMismatch: '' };
  if (id === '') {
    return {
      ...base,
      problem:
        'このファイルには依頼番号がありません（提出依頼から作った入力用シート・提出ファイルではありません）。依頼に基づかない提出は「書類のやりとり → 提出ファイル」から取り込めます。',
    };
  }
  const row = await getRequestByRequestId(id);
  if (!row) return { ...base, problem: `依頼番号 ${id} の依頼が見つかりません（この端末で作った依頼ではない可能性があります）。` };
  if (Number(row.project_id) !== Number(projectId))
    return { ...base, requestRow: row, problem: `依頼番号 ${id} は別の工事の依頼です。その工事の［提出］タブで取り込んでください。` };
  let request: SubmissionRequest;
  try {
    request = readStoredRequest(row);
  } catch (e) {
    // A stored record that no longer reads cannot take a return; say why instead of failing the pick.
    return { ...base, requestRow: row, problem: e instanceof Error ? e.message : String(e) };
  }
  const states = await getItemStates(row.request_id);
  const preview = documentIssues(request, packageToIntake(loaded.pkg), parseReceivedPaper(row.received_paper), todayIso(), states);
  const nameMismatch = returnNameMismatch(str(loaded.pkg.company.company_name), str(row.company_name)) ?? '';
  return { ...base, requestRow: row, request, preview, nameMismatch };
}

async function assignmentOf(projectId: number, companyId: number): Promise<{ role: string; parent: number | null } | null> {
  const db = await getDb();
  const rows = await db.select<{ role: string; parent_company_id: number | null }>(
    'SELECT role, parent_company_id FROM project_companies WHERE project_id = $1 AND company_id = $2',
    [projectId, companyId],
  );
  return rows[0] ? { role: str(rows[0].role), parent: rows[0].parent_company_id ?? null } : null;
}

export interface ImportResult {
  apply: PackageMergeResult;
  check: ReturnCheck;
  status: RequestStatus;
  message: string;
}

/**
 * Merges a matched return into the addressed company and checks the request.
 * The merge changes registered data, so a backup is taken first, whatever
 * the user chose about updating the company.
 */
export async function importReturn(
  projectId: number,
  match: ReturnMatch,
  options: { updateExistingCompany: boolean; acceptNameMismatch?: boolean },
): Promise<ImportResult> {
  if (!match.requestRow || !match.request || match.problem !== '') throw new Error(match.problem || '依頼が見つかりません');
  const row0 = match.requestRow;
  const request = match.request;
  const companyId = Number(row0.company_id);
  const assigned = await assignmentOf(projectId, companyId);
  const apply = await withBackupFirst('import', () =>
    mergeSubmissionPackage(match.loaded.pkg, {
      backupTaken: true,
      targetCompanyId: companyId,
      updateExistingCompany: options.updateExistingCompany,
      acceptNameMismatch: options.acceptNameMismatch === true,
      assignToProjectId: projectId,
      assignRole: assigned?.role || request.target.role,
      assignParentCompanyId: assigned ? assigned.parent : null,
      overwriteChoice: OVERWRITE_CHOICE_RETURN,
    }),
  );
  const row = (await getRequestByRequestId(row0.request_id)) ?? row0;
  const answers = parseStoredAnswers(row.answers_json);
  for (const [key, value] of Object.entries(match.loaded.pkg.response?.answers ?? {})) if (str(value).trim() !== '') answers[key] = str(value);
  for (const key of match.loaded.pkg.response?.cleared ?? []) delete answers[key];
  const paper = parseReceivedPaper(row.received_paper);
  const check = await checkReturnedRequest(projectId, row, request, answers, paper);
  const status: RequestStatus = check.complete ? 'complete' : 'incomplete';
  await saveRequestCheck(row.id, {
    status,
    receivedPaperJson: JSON.stringify(paper),
    answersJson: JSON.stringify(answers),
    lastCheckJson: JSON.stringify(check),
    markReceived: true,
  });
  return { apply, check, status, message: returnResultMessage(request, check) };
}

export interface RecheckResult {
  check: ReturnCheck;
  status: RequestStatus;
  request: SubmissionRequest;
  message: string;
}

/**
 * Checks the request again with what is stored; a request once received never
 * goes back to "sent". An action that checks more than once passes one
 * `reads` to all its checks.
 */
export async function recheckReturn(projectId: number, row: SubmissionRequestRecord, reads?: KeptWorkbookReads): Promise<RecheckResult> {
  const current = (await getRequestByRequestId(row.request_id)) ?? row;
  const request = readStoredRequest(current);
  const answers = parseStoredAnswers(current.answers_json);
  const paper = parseReceivedPaper(current.received_paper);
  const check = await checkReturnedRequest(projectId, current, request, answers, paper, reads);
  const status = statusOf(check, str(current.received_at));
  await saveRequestCheck(current.id, {
    status,
    receivedPaperJson: JSON.stringify(paper),
    answersJson: JSON.stringify(answers),
    lastCheckJson: JSON.stringify(check),
  });
  return { check, status, request, message: returnResultMessage(request, check) };
}

// The check.

interface ScopeCompany {
  companyId: number;
  companyName: string;
  role: string;
  parentId: number | null;
}

/** C and every company of the project below it; each once, even when parents form a loop. */
export function requestScope(companyId: number, companies: readonly ScopeCompany[]): ScopeCompany[] {
  const own = companies.find((c) => c.companyId === companyId) ?? { companyId, companyName: '', role: '', parentId: null };
  const scope: ScopeCompany[] = [own];
  const taken = new Set([companyId]);
  for (let pass = 0; pass < companies.length; pass++) {
    let added = false;
    for (const c of companies) {
      if (taken.has(c.companyId) || c.parentId === null || !taken.has(c.parentId)) continue;
      taken.add(c.companyId);
      scope.push(c);
      added = true;
    }
    if (!added) break;
  }
  return scope;
}

function tierOf(role: string): number {
  const t = parseTier(role);
  return t > 0 ? t : 1;
}

/** Sheets that received copies are checked against. */
const REFERENCE_FORMS = new Set(['ledger', 'subcontract', 'ledger_notice']);

const UNRESOLVED_MISSING_SHEET = '保存原本のシートが見つかりません';
const UNRESOLVED_UNREADABLE = '保存原本を再読取できません。工事フォルダと記入欄の基準を確認してください';

interface ReReadEntry {
  entry: ImportedEntry;
  sheets: AnalysedSheet[];
  warnings: string[];
}

function unresolved(sheet: AnalysedSheet, warning: string): AnalysedSheet {
  return { ...sheet, status: 'unresolved', warnings: [...(sheet.warnings ?? []), warning] };
}

/**
 * Kept workbooks as analysed by the checks of one run (an action that checks a
 * request more than once), so that each file is loaded and analysed once per
 * run. An analysis is reused only for the same path with the same bytes, the
 * same name and the same bases: a file rewritten during the run is analysed
 * again. A run that goes on to write the kept workbooks asks for them to be
 * kept loaded as well (`keepLoaded`): the analysis then reads a copy, and the
 * workbook as loaded from the file waits for the writer.
 */
export interface KeptWorkbookReads {
  analyses: Map<string, Promise<AnalysedSheet[]>>;
  /** Per path, the workbook loaded from the bytes of that hash, untouched; null when not kept. */
  loaded: Map<string, { hash: string; workbook: ExcelJS.Workbook }> | null;
  /** Cells the loaded workbooks may hold together; a workbook beyond it is loaded again by its writer. */
  cellsLeft: number;
}

/** About 80 MB of loaded workbooks. */
const KEPT_LOADED_CELLS = 250_000;

export function keptWorkbookReads(options: { keepLoaded?: boolean } = {}): KeptWorkbookReads {
  return { analyses: new Map(), loaded: options.keepLoaded === true ? new Map() : null, cellsLeft: KEPT_LOADED_CELLS };
}

/** The workbook kept loaded for this path when it still has these bytes; it is handed out once. */
export function takeLoadedWorkbook(reads: KeptWorkbookReads, path: string, hash: string): ExcelJS.Workbook | null {
  const kept = reads.loaded?.get(path);
  if (!kept || kept.hash !== hash) return null;
  reads.loaded?.delete(path);
  return kept.workbook;
}

function cellsOf(workbook: ExcelJS.Workbook): number {
  let cells = 0;
  for (const sheet of workbook.worksheets) for (let r = 1; r <= sheet.rowCount; r++) cells += sheet.findRow(r)?.cellCount ?? 0;
  return cells;
}

/** Every spreadsheet entry re-read from the workbook kept at import, each file once. */
async function reReadEntries(
  entries: readonly ImportedEntry[],
  bases: readonly FormBasis[],
  choices: readonly FormBasis[],
  keyOf: (name: string) => string,
  shared?: KeptWorkbookReads,
): Promise<ReReadEntry[]> {
  const sheetChoices = choices.map((c) => ({ shape: c.shape, form: c.form }));
  const settings = shared ? JSON.stringify([bases, sheetChoices]) : '';
  const analyse = async (path: string, name: string): Promise<AnalysedSheet[]> => {
    const bytes = await readFile(path);
    if (!shared) return (await analyzeExternalWorkbook(bytes, name, bases, sheetChoices)).sheets;
    // The bytes are fetched again on each check (cheap); only their analysis is shared.
    const hash = await sha256Hex(bytes);
    const key = JSON.stringify([path, hash, name, settings]);
    let p = shared.analyses.get(key);
    if (!p) {
      p = shared.loaded
        ? analyseKeepingLoaded(shared, path, hash, bytes, name)
        : analyzeExternalWorkbook(bytes, name, bases, sheetChoices).then((a) => a.sheets);
      shared.analyses.set(key, p);
    }
    return await p;
  };
  const analyseKeepingLoaded = async (kept: KeptWorkbookReads, path: string, hash: string, bytes: Uint8Array, name: string): Promise<AnalysedSheet[]> => {
    const workbook = await loadWorkbook(bytes);
    const cells = cellsOf(workbook);
    if (cells > kept.cellsLeft) return analyzeLoadedWorkbook(workbook, name, bases, sheetChoices).sheets;
    const sheets = analyzeLoadedWorkbook(copyWorkbook(workbook), name, bases, sheetChoices).sheets;
    kept.cellsLeft -= cells;
    kept.loaded?.set(path, { hash, workbook });
    return sheets;
  };
  const cache = new Map<string, Promise<AnalysedSheet[] | null>>();
  const read = (path: string, name: string) => {
    let p = cache.get(path);
    if (!p) {
      p = analyse(path, name).catch(() => null);
      cache.set(path, p);
    }
    return p;
  };
  const out: ReReadEntry[] = [];
  for (const entry of entries) {
    const recorded = Array.isArray(entry.sheets) ? entry.sheets : [];
    if (entry.type !== 'excel') {
      out.push({ entry, sheets: recorded, warnings: [] });
      continue;
    }
    const stored = str(entry.storedPath);
    const fresh = stored === '' ? null : await read(stored, str(entry.filename) || stored);
    if (!fresh) {
      out.push({ entry, sheets: recorded.map((s) => unresolved(s, UNRESOLVED_UNREADABLE)), warnings: [UNRESOLVED_UNREADABLE] });
      continue;
    }
    const sheets = recorded.map((s) => {
      const again = fresh.find((f) => f.sheet === s.sheet);
      if (!again) return unresolved(s, UNRESOLVED_MISSING_SHEET);
      const kept = again.form === 'unknown' ? { ...again, form: s.form, title: s.title } : again;
      const moved = remapSheetCompany(kept, {
        companyName: str(entry.companyName),
        sourceCompanyName: entry.sourceCompanyName,
        matchedCompanyId: entry.matchedCompanyId ?? null,
      });
      const parts = splitRecordsByCompany(moved, keyOf, str(entry.companyName));
      const own = parts.find((p) => keyOf(str(p.records.find((r) => r.kind === 'company')?.values.company_name)) === keyOf(str(entry.companyName)));
      if (own) return own;
      if (parts.length === 1 && !parts[0].records.some((r) => r.kind === 'company')) return parts[0];
      return { ...moved, records: [], contextCells: [] };
    });
    out.push({ entry, sheets, warnings: [] });
  }
  return out;
}

function isCompanyKey(key: string): boolean {
  return key.startsWith('company:');
}

function statesFor(all: readonly StoredItemState[], companyId: number, isRequested: boolean): StoredItemState[] {
  if (isRequested) return all.filter((s) => !isCompanyKey(s.item_key));
  const prefix = `company:${companyId}:`;
  return all.filter((s) => s.item_key.startsWith(prefix)).map((s) => ({ ...s, item_key: s.item_key.slice(prefix.length) }));
}

/**
 * The check of one request of company C over C and the companies below it:
 * per company the document check of its data, the external forms returned
 * for it and the open items; lower companies' findings carry a prefix that
 * names C and keys scoped to their company.
 */
export async function checkReturnedRequest(
  projectId: number,
  row: SubmissionRequestRecord,
  request: SubmissionRequest,
  answers: Readonly<Record<string, string>>,
  paperKeys: readonly string[],
  reads?: KeptWorkbookReads,
): Promise<ReturnCheck> {
  const db = await getDb();
  const today = todayIso();
  const companyId = Number(row.company_id);
  const assigned = await db.select<{ company_id: number; company_name: string; role: string; parent_company_id: number | null }>(
    'SELECT pc.company_id, c.company_name, pc.role, pc.parent_company_id FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id',
    [projectId],
  );
  const companies: ScopeCompany[] = assigned.map((a) => ({
    companyId: a.company_id,
    companyName: str(a.company_name),
    role: str(a.role),
    parentId: a.parent_company_id ?? null,
  }));
  const scope = requestScope(companyId, companies);
  const requestedName = scope[0].companyName || request.target.company_name;
  const projectRows = await db.select<{ foreign_checklist_json: string | null }>('SELECT foreign_checklist_json FROM projects WHERE id = $1', [projectId]);
  const checklist: ExternalChecklistRow[] = parseExternalChecklist(str(projectRows[0]?.foreign_checklist_json));

  const rounds: ReturnRounds = parseForeignRounds(row.foreign_json);
  const imported = importedEntriesByCompany(rounds);
  const keyOf = companyMatchKeyFn(imported);
  // An unreadable prime-form record is shown (and repaired) in the prime-form view; the check goes
  // on with the bases the request itself carries, so that returns, items and reminders stay usable.
  const writeState = await loadWriteState(projectId).catch((e: unknown): ExternalFormTemplates => {
    if (e instanceof Error && e.message === WRITE_STATE_UNREADABLE) return { templates: [], completed: [] };
    throw e;
  });
  const bases = mergeFormBases(
    validFormBases(request.foreign_bases),
    writeState.templates.flatMap((t) => t.bases),
  );
  const reRead = await reReadEntries(imported, bases, writeState.sheetChoices ?? [], keyOf, reads);
  const overrides = new Set(Array.isArray(rounds.missingOverrides) ? rounds.missingOverrides.map(str) : []);
  const storedStates = await getItemStates(row.request_id);
  const inUse = reRead.filter((r) => r.entry.type === 'excel');
  const driverRosters: RosterSource[] = inUse
    .filter((r) => r.sheets.some((sh) => sh.form === 'roster'))
    .map((r) => ({ companyId: r.entry.companyId ?? r.entry.matchedCompanyId ?? null, roundNumber: r.entry.roundNumber, sheets: r.sheets }));
  const referenceRounds = new Map<number, AnalysedSheet[]>();
  for (const r of inUse) {
    const refs = r.sheets.filter((sh) => REFERENCE_FORMS.has(sh.form));
    if (refs.length > 0) referenceRounds.set(r.entry.roundNumber, [...(referenceRounds.get(r.entry.roundNumber) ?? []), ...refs]);
  }
  const copyReferenceSheets = [...referenceRounds].map(([roundNumber, sheets]) => ({ roundNumber, sheets }));
  const companyNames = Object.fromEntries(scope.map((c) => [String(c.companyId), c.companyName]));
  const agePolicy = agePolicyOf(bases);
  const ageRequested = request.docs.some((d) => d.key === 'age_report' && d.requested);
  const foreignCopies: Row[] = [];

  const issues: CheckIssue[] = [];
  const notices: string[] = [];
  const items: ItemWithState[] = [];
  const paperPending: CheckPending[] = [];
  const foreignDocuments: ForeignDocumentState[] = [];
  const primeTasks: string[] = [];
  const addNotice = (n: string) => {
    if (!notices.includes(n)) notices.push(n);
  };
  for (const w of reRead.flatMap((r) => r.warnings)) addNotice(w);

  for (const n of scope) {
    const isC = n.companyId === companyId;
    const tier = tierOf(n.role);
    const own = reRead.filter(
      (r) =>
        (r.entry.companyId ?? r.entry.matchedCompanyId) === n.companyId ||
        (r.entry.companyId == null && keyOf(str(r.entry.companyName)) === keyOf(n.companyName)),
    );
    const sheets = own.flatMap((r) => r.sheets).filter((s) => s.status !== 'reference');
    const forms = new Map<string, AnalysedSheet[]>();
    for (const s of sheets) {
      if (s.form === 'unknown' || s.form === 'reference') continue;
      const list = forms.get(s.form) ?? [];
      list.push(s);
      forms.set(s.form, list);
    }
    const blankForms = new Set(
      [...forms].filter(([form, list]) => list.every((s) => s.status === 'blank') && !overrides.has(`${n.companyId}:${form}`)).map(([f]) => f),
    );
    const blankDocs = new Set<string>();
    for (const form of blankForms) {
      const docKey = findKnownForm(form)?.docKey;
      if (docKey) blankDocs.add(docKey);
    }
    const checklistKeys = new Set(checklist.map((r) => r.key).filter((k) => k !== ''));
    let adapted: SubmissionRequest = {
      ...request,
      target: { ...request.target, company_name: n.companyName || request.target.company_name, role: n.role || request.target.role },
      exclusive_required: isC ? request.exclusive_required : 'unknown',
    };
    adapted = applyExternalChecklist(adapted, tier, n.companyId);
    adapted = {
      ...adapted,
      docs: adapted.docs.map((d) => ({ ...d, requested: d.requested && isC && !blankDocs.has(d.key) && !checklistKeys.has(d.key) })),
    };
    const data = withReceivedVehicleCopies(
      await loadCompanyPackageData(projectId, n.companyId, isC ? answers : {}),
      own.map((r) => r.entry),
    );
    const result = documentIssues(adapted, data, isC ? paperKeys : [], today, statesFor(storedStates, n.companyId, isC));
    const prefix = isC ? '' : `一次 ${requestedName} 経由：${n.role} ${n.companyName}／`;
    const scoped = (key: string) => companyScopedKey(companyId, n.companyId, key);
    const companyIssues: CheckIssue[] = result.issues.map((i) => ({
      ...i,
      kind: (i as { kind?: FindingKind }).kind ?? 'missing',
      companyId: n.companyId,
    }));
    for (const x of result.notices) addNotice(x);
    // The returned forms reconciled with each other, the roster and the copies.
    const applicable = (sheet: AnalysedSheet) =>
      checklist.length === 0 || checklist.some((r) => checklistChoiceFor(r, tier, n.companyId) === true && isKnownFormFor(r, sheet.form));
    const copies: ReceivedCopy[] = own
      .filter((r) => r.entry.type === 'copy')
      .map((r) => ({
        fileId: r.entry.id,
        fileName: str(r.entry.filename),
        key: str(r.entry.docKey),
        fields: r.entry.copyFields as ReceivedCopy['fields'],
        roundNumber: r.entry.roundNumber,
      }));
    for (const c of copies) {
      foreignCopies.push({
        fileId: c.fileId,
        filename: c.fileName,
        docKey: c.key,
        copyFields: c.fields ?? null,
        roundNumber: c.roundNumber,
        companyName: n.companyName,
        candidates: [],
      });
    }
    const assignment = data.assignment ?? {};
    const cross = crossDocumentFindings({
      sheets: own.flatMap((r) =>
        r.sheets.filter((sh) => sh.status !== 'reference' && applicable(sh)).map((sheet) => ({ fileId: r.entry.id, sheet, roundNumber: r.entry.roundNumber })),
      ),
      copyReferenceSheets,
      copies,
      driverRosters,
      companyNames,
      snapshot: { company: data.company, workers: data.workers, assignment: data.assignment },
      companyId: n.companyId,
      today,
      workStart: str(assignment.work_start_date) || request.target.work_start_date || request.project.start_date,
      workEnd: str(assignment.work_end_date) || request.target.work_end_date || request.project.end_date,
      agePolicy,
      ageRequested,
    });
    for (const x of cross.notices) addNotice(x);
    const companyItems: ItemWithState[] = [...result.items];
    // Items of checklist documents that no known form covers, with their states.
    if (checklist.length > 0) {
      const rowsForCompany = checklist.filter(
        (r) => checklistChoiceFor(r, tier, n.companyId) === true && r.key !== '' && !sheets.some((s) => isKnownFormFor(r, s.form)),
      );
      const keys = new Set(rowsForCompany.map((r) => r.key));
      if (keys.size > 0) {
        const extra = requestItemsFor({ ...adapted, docs: adapted.docs.map((d) => ({ ...d, requested: keys.has(d.key) })) }, data, { placeholders: false });
        const merged = reconcileItemStates(extra, statesFor(storedStates, n.companyId, isC));
        for (const m of merged) if (!companyItems.some((c) => c.key === m.key)) companyItems.push(m);
      }
    }
    // Without a checklist nothing is asked of the companies below: choosing it is the prime's task.
    if (!isC && checklist.length === 0) primeTasks.push(lowerTierChecklistTask(n.companyName));
    // External forms.
    for (const [form, list] of forms) {
      const title = list[0].title;
      let state: ForeignDocumentState['state'];
      if (overrides.has(`${n.companyId}:${form}`)) {
        state = 'missing';
        companyIssues.push({
          doc: 'work_quals',
          docTitle: title,
          target: n.companyName,
          item: '元請が不足に切り替えました',
          kind: 'missing',
          companyId: n.companyId,
        });
      } else if (list.some((s) => s.status === 'received')) state = 'received';
      else if (list.every((s) => s.status === 'blank')) state = 'blank';
      else state = 'unresolved';
      foreignDocuments.push({ companyId: n.companyId, companyName: n.companyName, form, title, state, blankReturned: list.every((s) => s.status === 'blank') });
    }
    for (const r of checklist) {
      const choice = checklistChoiceFor(r, tier, n.companyId);
      if (choice === null) {
        companyIssues.push({
          doc: r.key || 'work_quals',
          docTitle: r.title,
          target: n.companyName,
          item: '要求する側が必要区分・適用条件を確認してください',
          kind: 'review',
          companyId: n.companyId,
        });
      } else if (
        choice === true &&
        !isItemCovered(
          r,
          {
            sheets: sheets.map((sh) => ({ form: sh.form, title: sh.title, status: sh.status })),
            copies: copies.map((c) => ({ itemKey: str(own.find((o) => o.entry.id === c.fileId)?.entry.itemKey) })),
          },
          companyItems,
        )
      ) {
        foreignDocuments.push({
          companyId: n.companyId,
          companyName: n.companyName,
          form: r.key || r.title,
          title: r.title,
          state: 'missing',
          blankReturned: false,
        });
        companyIssues.push({
          doc: r.key || 'work_quals',
          docTitle: r.title,
          target: n.companyName,
          item: '書類が届いていません',
          kind: 'missing',
          companyId: n.companyId,
        });
      }
    }
    for (const f of cross.issues) companyIssues.push({ ...f, kind: f.kind ?? 'review', companyId: n.companyId });
    for (const i of companyIssues) issues.push(isC ? i : { ...i, target: prefix + i.target });
    for (const it of companyItems) items.push(isC ? it : { ...it, key: scoped(it.key), target: prefix + it.target, title: it.title });
    for (const open of openItems(companyItems)) {
      const label = itemLabel(open);
      paperPending.push({ key: open.docKey, title: isC ? label : prefix + label, condition: '', itemKey: scoped(open.key) });
    }
  }
  const reviewed = applyValueReviews(issues as never[], rounds.reviews ?? []) as { issues: CheckIssue[]; notices: string[] };
  for (const n of reviewed.notices) addNotice(n);
  const returnFiles = Array.isArray(rounds.returnFiles) ? rounds.returnFiles.map(str) : [];
  return {
    issues: reviewed.issues,
    notices,
    items,
    paperPending,
    foreignDocuments,
    foreignCopies,
    returnFiles,
    primeTasks,
    complete: reviewed.issues.length === 0 && paperPending.length === 0,
  };
}
