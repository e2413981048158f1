/**
 * Writing reviewed received entries into the system: into an existing
 * request as a numbered return round, or as receipts for companies that sent
 * documents without a request. Registered values are never overwritten; each
 * company group succeeds or fails on its own, all or nothing: its registry
 * rows, placed files, item states and round entries are one transaction.
 */
import { withBackupFirst } from '../data/backup';
import { getDb, inOneTransaction, UndoIncompleteError } from '../data/connection';
import { getRequestAttachments, getRequestByRequestId, setItemStatus } from '../data/db_requests';
import { todayIso } from '../data/dates';
import { placeReceivedFile, type PlacedItem } from '../data/project_folders';
import { isReceiptRecord } from '../data/record_kind';
import type { ProjectRecord, SubmissionRequestRecord } from '../data/records';
import { sha256Hex } from '../data/values';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { runExclusive } from '../core/exclusive';
import { describeError } from '../core/errors';
import { getVersion } from '../host/app';
import { readFile } from '../host/fs';
import { applyExternalChecklist } from '../exchange/external_checklist';
import type { AnalysedSheet, SheetChoice } from '../exchange/external_types';
import type { FormBasis } from '../exchange/form_types';
import { parseSubmissionPackage, type SubmissionPackage } from '../exchange/package';
import { mergeSubmissionPackage } from '../exchange/package_merge';
import {
  buildCompanyRequest,
  ensureProjectFolder,
  loadCompanyPackageData,
  loadRequestProjectData,
  requesterFor,
  type AssignedRow,
} from '../exchange/request_workflow';
import { parseStoredAnswers, readStoredRequest, type SubmissionRequest } from '../exchange/submission_request';
import { loadWriteState, updateWriteState } from '../exchange/write_state';
import { describeRequiredDoc, REQUIRED_DOC_KEYS, TITLE_ONLY_CONTEXT } from '../rules/required_docs';
import { companyMatchKeyFn, companyNameKey, parseTier } from '../rules/name_keys';
import { companyScopedKey, requestItemsFor, type CompanyItemsData, type RequestItem } from '../rules/request_items';
import { parseForeignRounds, saveForeignRounds, withReceivedVehicleCopies, type ReturnRound, type ReturnRounds, type RoundEntry } from './foreign_rounds';
import { copyRecords, packageWithoutExcludedWorkers, recordsToImport, withoutExcludedWorkers } from './import_records';
import { validateImportTargets, type ImportGroup, type RegisteredPlace } from './import_targets';
import * as T from './import_texts';
import type { ReceivedEntry } from './pick_received';
import { recheckReturn } from './request_returns';

const PRIME_ROLE = '元請';

function str(value: unknown): string {
  return value === null || value === undefined ? '' : String(value).trim();
}

function message(error: unknown): string {
  return error instanceof Error ? error.message : str(error);
}

/** What the user reads of a company group that was not taken in, with the placed files that could not be removed. */
function groupNotImported(name: string, error: unknown): string {
  const leftOver = error instanceof UndoIncompleteError ? error.leftOver : [];
  return T.groupNotImported(name, message(error) === '' ? T.IMPORT_FAILED : describeError(error), leftOver);
}

// ---------------------------------------------------------------------------
// Small views of the project

type AssignedLike = Pick<AssignedRow, 'company_id' | 'company_name' | 'role' | 'parent_company_id'>;

/** The name of the project's prime contractor as the structure knows it. */
export function primeNameOf(project: Pick<ProjectRecord, 'prime_contractor'>, assigned: readonly Pick<AssignedRow, 'company_name' | 'role'>[]): string {
  const prime = assigned.find((a) => a.role === PRIME_ROLE);
  return str(prime?.company_name) || str(project.prime_contractor) || T.PRIME_UNREGISTERED;
}

/** The project's assignments as a structure of names: role as tier and the parent's name. */
function registeredStructure(assigned: readonly AssignedLike[], primeName: string | null): RegisteredPlace[] {
  const names = new Map(assigned.map((a) => [a.company_id, str(a.company_name)]));
  const out: RegisteredPlace[] = [];
  for (const a of assigned) {
    if (a.role === PRIME_ROLE) {
      if (primeName !== null) out.push({ name: str(a.company_name), tier: '0', parentName: '' });
      else out.push({ name: str(a.company_name), tier: '', parentName: '' });
      continue;
    }
    const tier = parseTier(a.role);
    const parent = a.parent_company_id !== null ? (names.get(a.parent_company_id) ?? '') : '';
    out.push({ name: str(a.company_name), tier: str(a.role), parentName: parent || (primeName !== null && tier === 1 ? primeName : '') });
  }
  if (primeName !== null && !assigned.some((a) => a.role === PRIME_ROLE)) out.push({ name: primeName, tier: '0', parentName: '' });
  return out;
}

/**
 * The request row used to offer items before any company is known: every
 * requirement with its title as for a project whose ledger is undecided.
 */
export function receiptPreviewRequest(
  project: Pick<ProjectRecord, 'id' | 'project_name'>,
  targetName: string = T.RECEIPT_PREVIEW_TARGET,
): SubmissionRequestRecord {
  const docs = REQUIRED_DOC_KEYS.map((key) => ({ key, requested: true, title: describeRequiredDoc(key, TITLE_ONLY_CONTEXT)?.title ?? key }));
  const request = { docs, custom_docs: [], target: { company_name: targetName }, project: { name: str(project.project_name) } };
  return {
    id: 0,
    request_id: 'receipt-preview',
    record_kind: 'receipt',
    project_id: project.id,
    company_id: 0,
    status: '',
    due_date: '',
    request_json: JSON.stringify(request),
    received_paper: '[]',
    answers_json: '{}',
    last_check_json: '',
    foreign_json: '',
    sent_at: '',
    received_at: '',
    updated_at: '',
    company_name: targetName,
  };
}

/** The project's requests (not receipts) of the companies the enabled entries name. */
export async function requestsForEntries(projectId: number, entries: readonly ReceivedEntry[]): Promise<SubmissionRequestRecord[]> {
  const db = await getDb();
  const rows = await db.select<SubmissionRequestRecord>(
    'SELECT r.*, c.company_name AS company_name FROM submission_requests r JOIN companies c ON c.id = r.company_id ' +
      "WHERE r.project_id = $1 AND (r.record_kind = 'request' OR r.record_kind IS NULL) ORDER BY r.id",
    [projectId],
  );
  const enabled = entries.filter((e) => e.enabled);
  const ids = new Set(enabled.flatMap((e) => (typeof e.matchedCompanyId === 'number' ? [e.matchedCompanyId] : [])));
  const keys = new Set(
    enabled
      .filter((e) => typeof e.matchedCompanyId !== 'number')
      .map((e) => companyNameKey(e.companyName))
      .filter((k) => k !== ''),
  );
  return rows.filter((r) => ids.has(Number(r.company_id)) || keys.has(companyNameKey(r.company_name)));
}

// ---------------------------------------------------------------------------
// Checks shared by both roads

function isCopy(entry: ReceivedEntry): boolean {
  return entry.type === 'copy';
}

function checkEntries(entries: readonly ReceivedEntry[]): void {
  const withoutItem = entries.filter((e) => isCopy(e) && (str(e.docKey) === '' || str(e.itemKey) === ''));
  if (withoutItem.length > 0) throw new Error(T.namingEntries(T.COPY_WITHOUT_ITEM, withoutItem));
  const unknown = entries.filter((e) => e.type === 'excel' && e.sheets.some((s) => s.form === 'unknown' && s.status !== 'reference'));
  if (unknown.length > 0) throw new Error(T.namingEntries(T.UNKNOWN_FORM_ENABLED, unknown));
}

/** The packages of one group: its sheets' records, then each intake-sheet package under the group's name. */
function groupPackages(group: ImportGroup, createdAt: string, keyOf: (name: string) => string, appVersion: string): SubmissionPackage[] {
  const sheets: AnalysedSheet[] = group.entries.filter((e) => e.type === 'excel' && !e.pkg).flatMap((e) => withoutExcludedWorkers(e));
  sheets.push(...group.entries.filter(isCopy).flatMap((e) => copyRecords(e)));
  const out: SubmissionPackage[] = [];
  // A company that sent only copies still has a name to be registered and assigned under.
  if (sheets.length > 0 || !group.entries.some((e) => e.pkg)) out.push(recordsToImport(sheets, group.name, createdAt, keyOf, { appVersion }).pkg);
  for (const e of group.entries) {
    if (!e.pkg) continue;
    const pkg = packageWithoutExcludedWorkers(e.pkg, e.excludedWorkerKeys ?? []);
    out.push({ ...pkg, company: { ...pkg.company, company_name: group.name } });
  }
  return out;
}

/** Each package checked as a file from another company would be; the problems joined. */
function checkedPackages(packages: readonly SubmissionPackage[]): SubmissionPackage[] {
  return packages.map((p) => {
    const read = parseSubmissionPackage(JSON.parse(JSON.stringify(p)));
    if (!read.ok || !read.pkg) throw new Error(read.errors.join('／'));
    return read.pkg;
  });
}

// ---------------------------------------------------------------------------
// Import for a request

export interface ImportForRequestInput {
  project: ProjectRecord;
  /** The request row; only its `request_id` is trusted, the row is read again. */
  row: SubmissionRequestRecord;
  entries: ReceivedEntry[];
  folder?: string;
  /** "YYYY-MM-DD"; today by default. */
  today?: string;
}

export interface ImportOutcome {
  round: number;
  errors: string[];
}

/** What the receipt road did before: the company merged per group key, and the item each entry was resolved to. */
interface PreparedTargets {
  merged: ReadonlyMap<string, number>;
  chosen: ReadonlyMap<ReceivedEntry, RequestItem>;
}

function localStamp(date: Date): string {
  const p = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${p(date.getMonth() + 1)}-${p(date.getDate())} ${p(date.getHours())}:${p(date.getMinutes())}:${p(date.getSeconds())}`;
}

function roundEntry(entry: ReceivedEntry): RoundEntry {
  return JSON.parse(JSON.stringify(entry)) as RoundEntry;
}

/** An item key without the company scope a request gives lower-tier companies' items. */
function unscoped(key: string): string {
  return key.replace(/^company:\d+:/, '');
}

/** The item an entry names among the company's items (keys compared without their company scope). */
function entryItem(entry: ReceivedEntry, items: readonly RequestItem[]): RequestItem | null {
  const key = unscoped(str(entry.itemKey));
  const docKey = str(entry.docKey);
  if (key !== '') return items.find((i) => unscoped(i.key) === key && (docKey === '' || i.docKey === docKey)) ?? null;
  if (entry.type === 'excel') {
    const titles = new Set(entry.sheets.map((s) => str(s.title)).filter((t) => t !== ''));
    return items.find((i) => i.docKey === 'custom' && titles.has(str(i.docTitle))) ?? null;
  }
  return null;
}

/**
 * Where an entry is filed once its company's data is merged: the item chosen
 * in the review. A placeholder chosen for what the copy itself brings (the
 * qualification of a worker the copy registers) gives way to the one item
 * that took its place; otherwise the chosen item stays as it was chosen.
 */
function filedItem(chosen: RequestItem, before: readonly RequestItem[], after: readonly RequestItem[]): RequestItem {
  const same = after.find((i) => unscoped(i.key) === unscoped(chosen.key) && i.docKey === chosen.docKey);
  if (same) return same;
  if (chosen.placeholder) {
    const known = new Set(before.map((i) => unscoped(i.key)));
    const fresh = after.filter((i) => i.docKey === chosen.docKey && !known.has(unscoped(i.key)));
    if (fresh.length === 1) return fresh[0];
  }
  return chosen;
}

/** Every entry's file read before anything is written: one that is gone refuses the import, named. */
async function readEntryFiles(entries: readonly ReceivedEntry[]): Promise<Map<ReceivedEntry, Uint8Array>> {
  const out = new Map<ReceivedEntry, Uint8Array>();
  const unreadable: ReceivedEntry[] = [];
  for (const e of entries) {
    try {
      out.set(e, await readFile(e.path));
    } catch {
      unreadable.push(e);
    }
  }
  if (unreadable.length > 0) throw new Error(T.namingEntries(T.SOURCE_FILE_UNREADABLE, unreadable));
  return out;
}

/**
 * Imports reviewed entries that answer one request: the round is recorded
 * first, then each company group in tier order inside its own failure
 * boundary, and the request is checked again at the end. Takes no backup:
 * the caller takes one before the exclusive lock.
 */
export async function importForRequest(input: ImportForRequestInput): Promise<ImportOutcome> {
  return await importForRequestWith(input, null);
}

/** The data a request's items are made from, as a group's own packages would give it. */
function packageItemsData(packages: readonly SubmissionPackage[]): CompanyItemsData {
  const first = packages[0];
  return {
    company: first?.company ?? {},
    assignment: first?.assignment ?? null,
    workers: packages.flatMap((p) => p.workers),
    siteRecords: first?.site_records ?? {},
    answers: {},
  };
}

/** A company's items (unscoped, with placeholders) for one request, from its registered data or, unknown yet, from its packages. */
async function companyItems(
  projectId: number,
  stored: SubmissionRequest,
  group: ImportGroup,
  companyId: number | null,
  packages: readonly SubmissionPackage[],
): Promise<RequestItem[]> {
  const tier = parseTier(group.tier);
  const request = applyExternalChecklist({ ...stored, target: { ...stored.target, company_name: group.name, role: `${tier}次` } }, tier, companyId);
  const data = companyId !== null ? await loadCompanyPackageData(projectId, companyId) : packageItemsData(packages);
  return requestItemsFor(request, withReceivedVehicleCopies(data, group.entries), { placeholders: true });
}

/**
 * The item each entry of a group was given in the review, found among the
 * items the company has before anything is written (its registered data, and
 * what its own files would register). An entry whose item is not there
 * refuses the whole import, named.
 */
async function chosenItems(
  projectId: number,
  stored: SubmissionRequest,
  group: ImportGroup,
  companyId: number | null,
  packages: readonly SubmissionPackage[],
  earlier?: ReadonlyMap<ReceivedEntry, RequestItem>,
): Promise<{ before: RequestItem[]; chosen: Map<ReceivedEntry, RequestItem | null> }> {
  const registered = await companyItems(projectId, stored, group, companyId, packages);
  const fromFiles = companyId !== null && packages.length > 0 ? await companyItems(projectId, stored, group, null, packages) : [];
  const chosen = new Map<ReceivedEntry, RequestItem | null>();
  const missing: ReceivedEntry[] = [];
  for (const entry of group.entries) {
    const item = entryItem(entry, registered) ?? entryItem(entry, fromFiles) ?? earlier?.get(entry) ?? null;
    if (!item && isCopy(entry)) missing.push(entry);
    chosen.set(entry, item);
  }
  if (missing.length > 0) throw new Error(T.namingEntries(T.ITEM_NOT_OFFERED, missing));
  return { before: registered, chosen };
}

interface GroupMerge {
  projectId: number;
  tier: number;
  parentId: number | null;
  /** The registered company the packages go into; null for the one the first package registers. */
  companyId: number | null;
  forceNew: boolean;
  acceptNameMismatch: boolean;
  today: string;
}

/** A group's packages merged in turn into one company, assigned to the project at the group's tier; the company's id. */
async function mergeGroupPackages(packages: readonly SubmissionPackage[], o: GroupMerge): Promise<number | null> {
  let companyId = o.companyId;
  for (const pkg of packages) {
    const merged = await mergeSubmissionPackage(pkg, {
      backupTaken: true,
      updateExistingCompany: false,
      assignToProjectId: o.projectId,
      assignRole: `${o.tier}次`,
      assignParentCompanyId: o.parentId,
      ...(companyId !== null ? { targetCompanyId: companyId } : o.forceNew ? { forceNewCompany: true } : {}),
      ...(o.acceptNameMismatch ? { acceptNameMismatch: true } : {}),
      today: o.today,
    });
    companyId = merged.companyId;
  }
  return companyId;
}

/** Puts the entries back as they were before their group was tried, marked failed: nothing of the group was kept. */
function failedAsBefore(entries: readonly ReceivedEntry[]): () => void {
  const before = entries.map((entry) => ({ entry, companyId: entry.companyId, storedPath: entry.storedPath }));
  return () => {
    for (const { entry, companyId, storedPath } of before) Object.assign(entry, { companyId, storedPath, outcome: 'failed' });
  };
}

interface GroupPlan {
  group: ImportGroup;
  packages: SubmissionPackage[];
  registeredId: number | null;
  before: RequestItem[];
  chosen: Map<ReceivedEntry, RequestItem | null>;
}

async function importForRequestWith(input: ImportForRequestInput, prepared: PreparedTargets | null): Promise<ImportOutcome> {
  const { project } = input;
  const current = await getRequestByRequestId(str(input.row.request_id));
  if (!current || Number(current.project_id) !== Number(project.id)) throw new Error(T.REQUEST_NOT_FOUND_TEXT);
  // A damaged record stops the import here; it is never replaced by an empty one.
  const rounds: ReturnRounds = parseForeignRounds(current.foreign_json);
  const data = await loadRequestProjectData(project.id);
  const requestedId = Number(current.company_id);
  const topName = str(current.company_name) || str(data.assigned.find((a) => a.company_id === requestedId)?.company_name);
  const enabled = input.entries.filter((e) => e.enabled);
  const keyOf = companyMatchKeyFn(enabled);
  const groups = validateImportTargets(enabled, topName, registeredStructure(data.assigned, null), keyOf);
  if (groups.length === 0) throw new Error(T.NOTHING_TO_IMPORT);

  // Every check that can refuse runs before the first write: the round, the companies, the files and
  // the items stay as they were when one refuses.
  const db = await getDb();
  const companies = await db.select<{ id: number; company_name: string }>('SELECT id, company_name FROM companies ORDER BY id');
  const registeredIds = new Map<string, number>();
  for (const group of groups) {
    const merged = prepared?.merged.get(group.key);
    if (merged !== undefined) {
      registeredIds.set(group.key, merged);
      continue;
    }
    const same = companies.filter((c) => keyOf(str(c.company_name)) === group.key);
    const assignedSame = same.filter((c) => data.assigned.some((a) => a.company_id === c.id));
    const candidates = assignedSame.length > 0 ? assignedSame : same;
    if (candidates.length > 1) throw new Error(T.SEVERAL_REGISTERED_FOR_GROUP);
    if (candidates.length === 1) registeredIds.set(group.key, candidates[0].id);
  }
  checkEntries(enabled);
  const createdAt = new Date().toISOString();
  const appVersion = await getVersion();
  const stored = readStoredRequest(current);
  if (data.foreignChecklist.length > 0) stored.foreign_checklist = data.foreignChecklist as unknown as Record<string, unknown>[];
  const plans: GroupPlan[] = [];
  for (const group of groups) {
    const packages = prepared?.merged.has(group.key) ? [] : checkedPackages(groupPackages(group, createdAt, keyOf, appVersion));
    const registeredId = registeredIds.get(group.key) ?? null;
    const { before, chosen } = await chosenItems(project.id, stored, group, registeredId, packages, prepared?.chosen);
    plans.push({ group, packages, registeredId, before, chosen });
  }
  const bytes = await readEntryFiles(enabled);

  const folder = input.folder ?? (await ensureProjectFolder(project));
  if (folder === null) throw new Error(T.FOLDER_CANCELLED);

  const now = new Date();
  const number = rounds.rounds.reduce((n, r) => Math.max(n, Number(r.number) || 0), 0) + 1;
  const round: ReturnRound = { number, receivedAt: now.toISOString(), state: 'importing', entries: enabled.map(roundEntry) };
  rounds.rounds.push(round);
  // The round is written with the first group that is imported: an import that takes in nothing leaves no round.

  const errors: string[] = [];
  const resultIds = new Map<string, number>();
  const assignedIdByKey = new Map(data.assigned.map((a) => [keyOf(str(a.company_name)), a.company_id] as const));
  const today = input.today ?? todayIso();
  const entryIndex = new Map(enabled.map((e, i) => [e, i] as const));
  let vehicleCopyFiled = false;

  let imported = 0;
  for (const plan of plans) {
    const { group } = plan;
    const recordedBefore = group.entries.map((entry) => [entryIndex.get(entry) ?? -1, roundEntry(entry)] as const);
    const failAsBefore = failedAsBefore(group.entries);
    try {
      const filed = await inOneTransaction(async () => {
        let vehicleCopy = false;
        const tier = parseTier(group.tier);
        const parentKey = group.parentName === '' ? '' : keyOf(group.parentName);
        const parentId = resultIds.get(parentKey) ?? assignedIdByKey.get(parentKey) ?? registeredIds.get(parentKey) ?? null;
        let companyId = prepared?.merged.get(group.key) ?? null;
        if (companyId === null) {
          const target = plan.registeredId;
          companyId = await mergeGroupPackages(plan.packages, {
            projectId: project.id,
            tier,
            parentId,
            companyId: target,
            forceNew: false,
            acceptNameMismatch: group.entries.some((e) => e.companyChosenByUser === true),
            today,
          });
          if (companyId === null && target !== null) companyId = target;
          if (companyId === null) throw new Error(T.IMPORT_FAILED);
        }
        const id = companyId;
        const scope = (key: string) => companyScopedKey(requestedId, id, unscoped(key));
        const after = await companyItems(project.id, stored, group, companyId, []);

        for (const entry of group.entries) {
          const chosen = plan.chosen.get(entry) ?? null;
          const found = chosen ? filedItem(chosen, plan.before, after) : null;
          const item = found ? { ...found, key: scope(found.key) } : null;
          const firstSheet = entry.sheets[0];
          const sheetTitle = str(firstSheet?.title) || T.INTAKE_SHEET_TITLE;
          const placed: PlacedItem = item
            ? { key: item.key, docKey: item.docKey, docTitle: item.docTitle, target: item.target, title: item.title }
            : {
                key: scope(`foreign:${firstSheet ? firstSheet.form : 'intake'}:${firstSheet ? firstSheet.sheet : T.INTAKE_SHEET_TITLE}`),
                docKey: str(entry.docKey) || 'custom',
                docTitle: sheetTitle,
                target: group.name,
                title: sheetTitle,
              };
          const result = await placeReceivedFile({ folder, companyName: group.name, item: placed, requestId: current.request_id, paths: [entry.path] });
          let storedPath = result.stored[0];
          if (storedPath === undefined) {
            const digest = await sha256Hex(bytes.get(entry) ?? new Uint8Array());
            const again = (await getRequestAttachments(current.request_id)).find((a) => a.item_key === placed.key && a.sha256 === digest);
            if (!again) throw new Error(T.STORED_FILE_MISSING);
            storedPath = str(again.file_path);
          }
          const onlyReference = entry.type === 'excel' && entry.sheets.length > 0 && entry.sheets.every((s) => s.status === 'reference');
          if (item && !onlyReference) {
            const blank = entry.type === 'excel' && entry.sheets.length > 0 && entry.sheets.every((s) => s.status === 'blank');
            await setItemStatus({
              requestId: current.request_id,
              itemKey: item.key,
              docKey: item.docKey,
              label: `${group.name}：${item.title}`,
              status: blank ? 'waived' : 'received',
              note: blank ? T.BLANK_RETURN_NOTE : isCopy(entry) && entry.copyFields?.reviewed !== true ? T.UNREVIEWED_NOTE : '',
              subject: item.subject ?? '',
            });
            if (isCopy(entry) && item.docKey === 'vehicles' && companyId === requestedId) vehicleCopy = true;
          }
          const recorded = round.entries[entryIndex.get(entry) ?? -1];
          if (recorded) {
            recorded.companyId = companyId;
            recorded.storedPath = storedPath;
            recorded.documentTitle = item?.title ?? sheetTitle;
            recorded.outcome = 'imported';
          }
          entry.companyId = companyId;
          entry.storedPath = storedPath;
          entry.outcome = 'imported';
        }
        // The group's entries go into the round with the rest of the group's writes.
        await saveForeignRounds(current.request_id, rounds);
        return { companyId, vehicleCopy };
      });
      resultIds.set(group.key, filed.companyId);
      if (filed.vehicleCopy) vehicleCopyFiled = true;
      imported += 1;
    } catch (error) {
      // Nothing of the group was kept: its entries are as before the import, failed.
      errors.push(groupNotImported(group.name, error));
      for (const [index, recorded] of recordedBefore) if (round.entries[index]) round.entries[index] = { ...recorded, outcome: 'failed' };
      failAsBefore();
    }
  }

  if (imported === 0) return { round: 0, errors };

  round.state = errors.length > 0 ? 'partial' : 'complete';
  await saveForeignRounds(current.request_id, rounds);
  await db.execute("UPDATE submission_requests SET received_at = $1, updated_at = datetime('now','localtime') WHERE request_id = $2", [
    localStamp(now),
    current.request_id,
  ]);
  // A vehicle copy received answers the vehicles question the company left open, so its item stays in the check.
  if (vehicleCopyFiled) await answerVehiclesPlanned(current.request_id);
  await recheckReturn(project.id, current);
  return { round: number, errors };
}

async function answerVehiclesPlanned(requestId: string): Promise<void> {
  const row = await getRequestByRequestId(requestId);
  if (!row) return;
  const answers = parseStoredAnswers(row.answers_json);
  if (str(answers.vehicles_planned) !== '') return;
  const db = await getDb();
  await db.execute('UPDATE submission_requests SET answers_json = $1 WHERE request_id = $2', [
    JSON.stringify({ ...answers, vehicles_planned: 'あり' }),
    requestId,
  ]);
}

// ---------------------------------------------------------------------------
// Import as receipts

/** A sheet-shape choice made in the wizard; an empty form removes the stored choice. */
export type PendingSheetChoice = SheetChoice & { sheet?: string };

export interface ImportReceivedInput {
  project: ProjectRecord;
  entries: ReceivedEntry[];
  /** `request_id`s of existing requests the user agreed to import into. */
  approvedRequestIds: readonly string[];
  sheetChoices: readonly PendingSheetChoice[];
  today?: string;
}

/** A company group whose failure was already put into words; the transaction around it is given up. */
class GroupReported extends Error {
  constructor(readonly errors: readonly string[]) {
    super(errors.join('／'));
    this.name = 'GroupReported';
  }
}

interface GroupTarget {
  group: ImportGroup;
  companyId: number | null;
  forceNew: boolean;
  chosen: boolean;
}

/** The stored sheet choices with the new ones: a choice replaces the one of its shape, an empty one removes it. */
export function mergeSheetChoices(stored: readonly FormBasis[], choices: readonly PendingSheetChoice[], checkedAt: string): FormBasis[] {
  const shapes = new Set(choices.map((c) => c.shape));
  const kept = stored.filter((b) => !shapes.has(b.shape));
  const last = new Map<string, PendingSheetChoice>();
  for (const c of choices) last.set(c.shape, c);
  const added: FormBasis[] = [...last.values()]
    .filter((c) => c.form !== '')
    .map((c, i) => ({
      id: `choice-${checkedAt}-${i}`,
      form: c.form,
      sheet: c.sheet ?? '',
      source: '',
      version: '',
      shape: c.shape,
      fields: [],
      checkedBy: '',
      checkedAt,
    }));
  return [...kept, ...added];
}

/**
 * Imports entries received without a request: each company matched or
 * registered, assigned to the project and given a receipt record, then
 * imported as for a request. One backup first, then the exclusive lock.
 */
export async function importReceivedDocuments(input: ImportReceivedInput): Promise<ImportOutcome> {
  return await withBackupFirst('import', () => runExclusive(EXCLUSIVE_LABELS.receivedImport, () => importReceivedLocked(input)));
}

async function importReceivedLocked(input: ImportReceivedInput): Promise<ImportOutcome> {
  const { project } = input;
  const today = input.today ?? todayIso();
  const data = await loadRequestProjectData(project.id);
  const primeName = primeNameOf(project, data.assigned);
  const enabled = input.entries.filter((e) => e.enabled);
  const keyOf = companyMatchKeyFn(enabled);
  const groups = validateImportTargets(enabled, primeName, registeredStructure(data.assigned, primeName), keyOf);
  if (groups.length === 0) throw new Error(T.NOTHING_TO_IMPORT);

  const db = await getDb();
  const companies = await db.select<{ id: number; company_name: string }>('SELECT id, company_name FROM companies ORDER BY id');
  const requests = await db.select<SubmissionRequestRecord>('SELECT * FROM submission_requests WHERE project_id = $1', [project.id]);
  const approved = new Set(input.approvedRequestIds);
  const targets: GroupTarget[] = [];
  for (const group of groups) {
    const choices = new Set(group.entries.filter((e) => e.matchedCompanyId !== undefined).map((e) => e.matchedCompanyId ?? null));
    if (choices.size > 1) throw new Error(T.CHOICES_DISAGREE);
    const chosen = group.entries.some((e) => e.companyChosenByUser === true);
    let target: GroupTarget;
    if (choices.size === 1) {
      const [choice] = [...choices];
      if (choice === null) {
        if (companies.some((c) => str(c.company_name) === group.name)) throw new Error(T.SAME_NAME_EXISTS);
        target = { group, companyId: null, forceNew: true, chosen };
      } else {
        const company = companies.find((c) => c.id === choice);
        if (!company || str(company.company_name) !== group.name) throw new Error(T.CANDIDATE_CHANGED);
        target = { group, companyId: company.id, forceNew: false, chosen };
      }
    } else {
      const same = companies.filter((c) => keyOf(str(c.company_name)) === group.key);
      if (same.length > 1) throw new Error(T.SEVERAL_SAME_KEY);
      target = { group, companyId: same[0]?.id ?? null, forceNew: false, chosen };
    }
    if (target.companyId !== null) {
      const open = requests.find((r) => Number(r.company_id) === target.companyId && !isReceiptRecord(r));
      if (open && !approved.has(str(open.request_id))) throw new Error(T.APPROVE_EXISTING_REQUEST);
    }
    targets.push(target);
  }
  checkEntries(enabled);
  const createdAt = new Date().toISOString();
  const appVersion = await getVersion();
  // Each entry's item as the review offered it (the company's own request, else every requirement),
  // resolved before any company is written; it is the item filed.
  const chosen = new Map<ReceivedEntry, RequestItem>();
  for (const target of targets) {
    const packages = checkedPackages(groupPackages(target.group, createdAt, keyOf, appVersion));
    const own = target.companyId !== null ? requests.find((r) => Number(r.company_id) === target.companyId) : undefined;
    // The preview row stands for every requirement and is no kit of its own: read as the wizard reads it.
    const offered = own ? readStoredRequest(own) : (JSON.parse(receiptPreviewRequest(project).request_json) as SubmissionRequest);
    const resolved = await chosenItems(project.id, offered, target.group, target.forceNew ? null : target.companyId, packages);
    for (const [entry, item] of resolved.chosen) if (item) chosen.set(entry, item);
  }
  await readEntryFiles(enabled);

  // A stored state that cannot be read would refuse the choices after the companies were written: refuse now.
  if (input.sheetChoices.length > 0) await loadWriteState(project.id);
  const folder = await ensureProjectFolder(project);
  if (folder === null) throw new Error(T.FOLDER_CANCELLED_RECEIPT);

  const errors: string[] = [];
  const resultIds = new Map<string, number>();
  const primeId = data.assigned.find((a) => a.role === PRIME_ROLE)?.company_id ?? null;
  const assignedIdByKey = new Map(data.assigned.map((a) => [keyOf(str(a.company_name)), a.company_id] as const));
  let recorded = 0;
  for (const target of targets) {
    const { group } = target;
    const failAsBefore = failedAsBefore(group.entries);
    try {
      const merged = await inOneTransaction(async () => {
        const tx = await getDb();
        const tier = parseTier(group.tier);
        const parentKey = keyOf(group.parentName);
        const parentId = tier === 1 ? primeId : (resultIds.get(parentKey) ?? assignedIdByKey.get(parentKey) ?? null);
        const companyId = await mergeGroupPackages(checkedPackages(groupPackages(group, createdAt, keyOf, appVersion)), {
          projectId: project.id,
          tier,
          parentId,
          companyId: target.companyId,
          forceNew: target.forceNew,
          acceptNameMismatch: target.chosen,
          today,
        });
        if (companyId === null) throw new Error(T.IMPORT_FAILED);

        const rows = await tx.select<SubmissionRequestRecord>(
          'SELECT r.*, c.company_name AS company_name FROM submission_requests r LEFT JOIN companies c ON c.id = r.company_id WHERE r.project_id = $1 AND r.company_id = $2',
          [project.id, companyId],
        );
        let row: SubmissionRequestRecord | null = rows[0] ?? null;
        if (!row) {
          const reqs = await loadRequestProjectData(project.id);
          const company = reqs.determination.companies.find((c) => c.companyId === companyId);
          if (!company) throw new Error(T.STRUCTURE_UNCONFIRMED);
          const built = await buildCompanyRequest({
            reqs,
            company,
            party: requesterFor(reqs),
            today,
            dueDate: null,
            requestedOverride: null,
            electronicConsent: { obtained: false, date: null },
            note: '',
          });
          const requestId = `REC-${crypto.randomUUID()}`;
          // The receipt keeps what was received in view: a document that came counts as one asked for.
          const came = new Set(group.entries.flatMap((e) => (chosen.has(e) ? [chosen.get(e)!.docKey] : [])));
          const docs = built.docs.map((d) => (came.has(d.key) ? { ...d, requested: true } : d));
          await tx.execute(
            'INSERT INTO submission_requests (request_id, record_kind, project_id, company_id, status, due_date, request_json, sent_at) ' +
              "VALUES ($1, 'receipt', $2, $3, 'incomplete', '', $4, '')",
            [requestId, project.id, companyId, JSON.stringify({ ...built, docs, request_id: requestId })],
          );
          row = await getRequestByRequestId(requestId);
        }
        if (!row) throw new Error(T.REQUEST_NOT_FOUND_TEXT);
        const outcome = await importForRequestWith(
          { project, row, entries: group.entries, folder, today },
          { merged: new Map([[companyMatchKeyFn(group.entries.filter((e) => e.enabled))(group.name), companyId]]), chosen },
        );
        // The group's own failure is told by the import; the company and its receipt go with it.
        if (outcome.errors.length > 0) throw new GroupReported(outcome.errors);
        return companyId;
      });
      resultIds.set(group.key, merged);
      recorded += 1;
    } catch (error) {
      if (error instanceof GroupReported) errors.push(...error.errors);
      else errors.push(groupNotImported(group.name, error));
      failAsBefore();
    }
  }

  if (input.sheetChoices.length > 0) {
    const checkedAt = new Date().toISOString();
    try {
      await updateWriteState(project.id, (state) => ({ ...state, sheetChoices: mergeSheetChoices(state.sheetChoices ?? [], input.sheetChoices, checkedAt) }));
    } catch (error) {
      errors.push(`${T.SHEET_CHOICES_NOT_SAVED}：${message(error)}`);
    }
  }
  return { round: recorded, errors };
}
