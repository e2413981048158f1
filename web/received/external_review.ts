/**
 * The prime's decisions on what was read from other primes' forms and copies
 * returned for a request: corrected copy values, reviewed values, documents
 * switched between returned-empty and missing, and the marked workbooks sent
 * back. Each action works on the rounds record as stored now, refuses a
 * target that moved since the screen was drawn, and ends with a re-check.
 */
import { runExclusive } from '../core/exclusive';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { withBackupFirst } from '../data/backup';
import { getDb } from '../data/connection';
import { getRequestByRequestId } from '../data/db_requests';
import { todayIso } from '../data/dates';
import { sha256Hex } from '../data/values';
import { joinPath, lastSegment, pathLimitFor, planItemFolder, safeFileName, uniqueFileName } from '../data/file_name_rules';
import type { ProjectRecord, SubmissionRequestRecord } from '../data/records';
import { exists, mkdir, readFile, stat, writeFile } from '../host/fs';
import type { ValueReview } from '../exchange/external_types';
import { markReturnWorkbook } from '../exchange/return_workbook';
import { REVIEW_STALE, reviewKeyOf, validateValueReview, type ReviewableFinding } from '../exchange/value_reviews';
import { assertReadableSize } from '../exchange/workbook_load';
import { ensureProjectFolder } from '../exchange/request_workflow';
import { copyFieldsOf, sanitizeCopyFields, setCopyField, type CopyFieldSet } from './copy_fields';
import { importedEntriesByCompany, parseForeignRounds, saveForeignRounds, type ImportedEntry, type ReturnRounds, type RoundEntry } from './foreign_rounds';
import { keptWorkbookReads, recheckReturn, takeLoadedWorkbook, type RecheckResult, type ReturnCheck } from './request_returns';

export const REQUEST_NOT_FOUND = '提出依頼が見つかりません';
export const ROUND_CHANGED = '確認対象の提出回が変わりました。再表示してください';
export const NO_RETURNED_WORKBOOKS = '取込済みの外部Excelがありません';
export const RETURN_FOLDER_TOO_DEEP = '差し戻しの保存先が深すぎます。浅い工事フォルダを選んでください';
export const STORED_WORKBOOK_UNREADABLE = '保存した原本のExcelを読めません。工事フォルダを確認してください';

/** Longest name of a marked workbook. */
const RETURN_NAME_MAX = 95;

function text(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

/** The request with this `request_id` within the project. */
async function requestOf(projectId: number, requestId: string): Promise<SubmissionRequestRecord> {
  const row = await getRequestByRequestId(requestId);
  if (!row || Number(row.project_id) !== Number(projectId)) throw new Error(REQUEST_NOT_FOUND);
  return row;
}

/** The stored entry behind an imported entry id "{round}:{entry id}". */
function storedEntry(rounds: ReturnRounds, imported: ImportedEntry): RoundEntry | undefined {
  const own = imported.id.slice(String(imported.roundNumber).length + 1);
  return rounds.rounds.find((r) => r.number === imported.roundNumber)?.entries.find((e) => e && String(e.id) === own);
}

/** The fields a correction starts from: the stored ones of that kind, else those read of it, else an empty reading. */
function startingFields(entry: RoundEntry, kind: CopyFieldSet['kind']): CopyFieldSet {
  const stored = sanitizeCopyFields(entry.copyFields);
  if (stored && stored.kind === kind) return stored;
  const inference = entry.copyInference as { fields?: unknown[] } | undefined;
  const read = (Array.isArray(inference?.fields) ? inference.fields : []).map(sanitizeCopyFields).find((s) => s?.kind === kind);
  return read ?? (sanitizeCopyFields({ kind, fields: {} }) as CopyFieldSet);
}

/** Stores the user's values of a received copy (marked as set by hand) and its reviewed flag, then checks again. */
export async function saveCopyCorrection(projectId: number, requestId: string, entryId: string, edited: CopyFieldSet): Promise<RecheckResult> {
  const row = await requestOf(projectId, requestId);
  const rounds = parseForeignRounds(row.foreign_json);
  const imported = importedEntriesByCompany(rounds).find((e) => e.id === entryId && e.type === 'copy');
  const entry = imported ? storedEntry(rounds, imported) : undefined;
  if (!entry) throw new Error(ROUND_CHANGED);
  let fields = startingFields(entry, edited.kind);
  for (const name of copyFieldsOf(edited.kind)) {
    const given = edited.fields[name];
    if (!given) continue;
    if (given.corrected === true || text(given.value) !== text(fields.fields[name]?.value)) fields = setCopyField(fields, name, text(given.value));
  }
  entry.copyFields = { ...fields, reviewed: edited.reviewed === true };
  await saveForeignRounds(row.request_id, rounds);
  return await recheckReturn(projectId, row);
}

/** Records a decision on one finding as it stands in a fresh check; a finding that moved or a review that fails its rules is refused. */
export async function saveValueReview(projectId: number, requestId: string, review: ValueReview): Promise<RecheckResult> {
  const row = await requestOf(projectId, requestId);
  const reads = keptWorkbookReads();
  const checked = await recheckReturn(projectId, row, reads);
  const finding = checked.check.issues.find((i) => reviewKeyOf(i as unknown as ReviewableFinding) === review.key) as ReviewableFinding | undefined;
  if (!finding) throw new Error(REVIEW_STALE);
  const recorded: ValueReview = {
    expected: text(review.expected).trim(),
    reference: text(review.reference).trim(),
    period: text(review.period).trim(),
    checkedBy: text(review.checkedBy).trim(),
    key: review.key,
    decision: review.decision,
    checkedAt: todayIso(),
  };
  const refused = validateValueReview(finding, recorded);
  if (refused) throw new Error(refused);
  const current = await requestOf(projectId, requestId);
  const rounds = parseForeignRounds(current.foreign_json);
  rounds.reviews = [...(Array.isArray(rounds.reviews) ? rounds.reviews : []), recorded];
  await saveForeignRounds(current.request_id, rounds);
  return await recheckReturn(projectId, current, reads);
}

/** Switches a document that came back empty to missing, or back; the list holds each text once. */
export async function setMissingOverride(projectId: number, requestId: string, companyId: number, form: string, missing: boolean): Promise<RecheckResult> {
  const row = await requestOf(projectId, requestId);
  const rounds = parseForeignRounds(row.foreign_json);
  const textOf = `${companyId}:${form}`;
  const kept = (Array.isArray(rounds.missingOverrides) ? rounds.missingOverrides : []).map(text).filter((t) => t !== textOf);
  rounds.missingOverrides = [...new Set(missing ? [...kept, textOf] : kept)];
  await saveForeignRounds(row.request_id, rounds);
  return await recheckReturn(projectId, row);
}

interface PlannedWorkbook {
  path: string;
  name: string;
  source: string;
  entryIds: string[];
}

/**
 * Writes a marked copy of every returned workbook of the request into
 * "{project folder}/{company}/差し戻し_第{round}回" and remembers their names.
 * Every name, length and stored file is checked, and every workbook marked,
 * before the first file is written. No folder chosen: no files.
 */
export async function buildReturnWorkbooks(project: Pick<ProjectRecord, 'id' | 'project_name' | 'doc_folder'>, requestId: string): Promise<string[]> {
  const row = await requestOf(project.id, requestId);
  // Both checks of the run share what they read of the kept workbooks, and
  // the marking takes each workbook as the first check loaded it.
  const reads = keptWorkbookReads({ keepLoaded: true });
  const { check } = await recheckReturn(project.id, row, reads);
  const current = await requestOf(project.id, requestId);
  const rounds = parseForeignRounds(current.foreign_json);
  const workbooks = importedEntriesByCompany(rounds).filter((e) => e.type === 'excel');
  if (workbooks.length === 0) throw new Error(NO_RETURNED_WORKBOOKS);
  const folder = await ensureProjectFolder(project);
  if (folder === null) return [];
  const highest = Math.max(...rounds.rounds.map((r) => Number(r.number)).filter(Number.isFinite));
  const companyName = text(current.company_name) || text(workbooks[0].companyName);
  const plan = planItemFolder(folder, companyName, `差し戻し_第${highest}回`);
  if (!plan) throw new Error(RETURN_FOLDER_TOO_DEEP);
  const target = plan.itemFolder;

  const groups = new Map<string, ImportedEntry[]>();
  for (const entry of workbooks) {
    const source = text(entry.storedPath) || text(entry.path);
    groups.set(source, [...(groups.get(source) ?? []), entry]);
  }
  const used = new Set<string>();
  const planned: PlannedWorkbook[] = [];
  for (const [source, entries] of groups) {
    const first = entries[0];
    const wanted = safeFileName(`${text(first.companyName) || companyName}_${lastSegment(text(first.filename) || source)}`, RETURN_NAME_MAX);
    let name = uniqueFileName(wanted, used);
    while (await exists(joinPath(target, name))) name = uniqueFileName(wanted, used);
    const path = joinPath(target, name);
    if (path.length > pathLimitFor(path)) throw new Error(RETURN_FOLDER_TOO_DEEP);
    planned.push({ path, name, source, entryIds: entries.map((e) => e.id) });
  }

  // Each stored workbook is sized before it is read and read only through the guarded loader.
  const marked: Uint8Array[] = [];
  for (const p of planned) {
    let size: number;
    try {
      size = (await stat(p.source)).size;
    } catch {
      throw new Error(`${STORED_WORKBOOK_UNREADABLE}（${lastSegment(p.source)}）`);
    }
    assertReadableSize(size);
    let bytes: Uint8Array;
    try {
      bytes = await readFile(p.source);
    } catch {
      throw new Error(`${STORED_WORKBOOK_UNREADABLE}（${lastSegment(p.source)}）`);
    }
    const loaded = takeLoadedWorkbook(reads, p.source, await sha256Hex(bytes));
    marked.push(await markReturnWorkbook(loaded ?? bytes, p.entryIds, check.issues, check.foreignDocuments));
  }

  await mkdir(target, { recursive: true });
  for (const [i, p] of planned.entries()) await writeFile(p.path, marked[i]);
  const latest = await requestOf(project.id, requestId);
  const record = parseForeignRounds(latest.foreign_json);
  record.returnFiles = planned.map((p) => p.name);
  await saveForeignRounds(latest.request_id, record);
  await recheckReturn(project.id, latest, reads);
  return planned.map((p) => p.path);
}

/**
 * Runs one action of the review alone under the lock "外部様式の確認". The
 * two that change what was read (a copy correction, a value review) take the
 * "import" backup first: the backup is refused while any lock is held, so it
 * must come before the lock, never inside it.
 */
export async function runReviewAction<T>(withBackup: boolean, action: () => Promise<T>): Promise<T> {
  const locked = () => runExclusive(EXCLUSIVE_LABELS.externalFormCheck, action);
  return withBackup ? await withBackupFirst('import', locked) : await locked();
}

export interface ExternalReviewData {
  project: Pick<ProjectRecord, 'id' | 'project_name' | 'doc_folder'>;
  row: SubmissionRequestRecord;
  /** The stored check; null before the request was first checked. */
  check: ReturnCheck | null;
  /** Per copy entry id, the field sets read from it, offered in the copy editor. */
  candidates: Map<string, CopyFieldSet[]>;
}

/** What the review panel shows of a request: its project, its row, the stored check and each copy's readings. */
export async function loadExternalReview(projectId: number, requestId: string): Promise<ExternalReviewData> {
  const row = await requestOf(projectId, requestId);
  const db = await getDb();
  const [project] = await db.select<Pick<ProjectRecord, 'id' | 'project_name' | 'doc_folder'>>(
    'SELECT id, project_name, doc_folder FROM projects WHERE id = $1',
    [projectId],
  );
  if (!project) throw new Error(REQUEST_NOT_FOUND);
  let check: ReturnCheck | null = null;
  if (text(row.last_check_json).trim() !== '') {
    const parsed = JSON.parse(row.last_check_json) as Partial<ReturnCheck> | null;
    if (parsed && Array.isArray(parsed.issues)) check = parsed as ReturnCheck;
  }
  const candidates = new Map<string, CopyFieldSet[]>();
  for (const entry of importedEntriesByCompany(parseForeignRounds(row.foreign_json))) {
    if (entry.type !== 'copy') continue;
    const inference = entry.copyInference as { fields?: unknown[] } | undefined;
    const sets = (Array.isArray(inference?.fields) ? inference.fields : []).map(sanitizeCopyFields).filter((s): s is CopyFieldSet => s !== null);
    candidates.set(entry.id, sets);
  }
  return { project, row, check, candidates };
}
