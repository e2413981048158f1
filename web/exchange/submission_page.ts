// What the submission page keeps and derives, apart from its screens: the
// position, the subcontractor's saved inputs, the package input built from
// them, the works choice, where a gap is corrected and the texts of a
// returned file and of an import.
import { money } from '../data/sql_values';
import { BRING_IN_QUESTIONS, type BringInQuestion } from '../data/bring_in_questions';
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import { NO_WORKS } from '../rules/work_qualifications';
import { joinWorkCodes, parseWorkCodes } from '../rules/work_matching';
import type { CompanyPackageInput } from './package_db';
import { PACKAGE_ASSIGNMENT_FIELDS, PACKAGE_MACHINE_FIELDS } from './package_fields';
import type { PackageSummary, SubmissionPackage } from './package';
import type { PackageMergeResult } from './package_merge';
import type { SubmissionRequest } from './request_types';

/** Where the user corrects a missing item, by requirement key. */
export const SUBMISSION_FIX_LOCATIONS: Readonly<Record<string, string>> = {
  ledger_company: '会社',
  optional_insurance: '会社（任意保険）',
  work_quals: 'この画面の「3.」（この工事で行う作業）と作業員（資格）',
  ledger_assignment: 'この画面の「3.」',
  worker_roster: '作業員',
  health_check: '作業員（健康診断日）',
  foreign_entry: '作業員（外国人の情報）',
  machinery: 'この画面の「3.」（持込機械）',
  resub_notice: 'この画面の「3.」（依頼への回答）',
  resub_contract_copy: 'この画面の「3.」（依頼への回答）',
  vehicles: 'この画面の「3.」（車両）',
  chemicals: 'この画面の「3.」（有機溶剤等）',
  fire_use: 'この画面の「3.」（火気使用）',
};

export function fixLocation(docKey: string): string {
  return Object.prototype.hasOwnProperty.call(SUBMISSION_FIX_LOCATIONS, docKey) ? (SUBMISSION_FIX_LOCATIONS[docKey] ?? '—') : '—';
}

// --- position ---------------------------------------------------------------

export type PackageRole = 'sub' | 'prime';
export const PACKAGE_ROLE_KEY = 'calverond.packageRole';

/** "prime" only when stored exactly so; anything else is the subcontractor's side. */
export function packageRoleOf(stored: unknown): PackageRole {
  return stored === 'prime' ? 'prime' : 'sub';
}

// --- the subcontractor's inputs ----------------------------------------------

export const PACKAGE_DRAFT_KEY = 'calverond.packageDraft';

export type TextRow = Record<string, string>;
export type SiteRows = Record<SiteRecordKind, TextRow[]>;

export const ANSWER_KEYS = [
  'resub_planned',
  'resub_companies',
  'machinery_planned',
  'vehicles_planned',
  'chemicals_planned',
  'fire_planned',
  'planned_works',
] as const;
export type AnswerKey = (typeof ANSWER_KEYS)[number];
export type Answers = Record<AnswerKey, string>;

export function emptyAnswers(): Answers {
  return Object.fromEntries(ANSWER_KEYS.map((k) => [k, ''])) as Answers;
}

export function emptyAssignment(): TextRow {
  return Object.fromEntries(PACKAGE_ASSIGNMENT_FIELDS.map((k) => [k, '']));
}

export function emptyMachine(): TextRow {
  return Object.fromEntries(PACKAGE_MACHINE_FIELDS.map((k) => [k, '']));
}

export function emptySiteRows(): SiteRows {
  return { vehicles: [], chemicals: [], fire_permits: [] };
}

/** A blank row of the kind: every field but the company. */
export function emptySiteRow(kind: SiteRecordKind): TextRow {
  return Object.fromEntries(SITE_RECORD_KINDS[kind].fields.map((f) => [f.key, '']));
}

export interface SubmissionDraft {
  v: 1;
  companyId: number | null;
  scopeProjectId: number | null;
  projectName: string;
  note: string;
  assignment: TextRow;
  assignmentOpen: boolean;
  request: SubmissionRequest | null;
  answers: Answers;
  machines: TextRow[];
  siteRows: SiteRows;
}

export function emptyDraft(): SubmissionDraft {
  return {
    v: 1,
    companyId: null,
    scopeProjectId: null,
    projectName: '',
    note: '',
    assignment: emptyAssignment(),
    assignmentOpen: false,
    request: null,
    answers: emptyAnswers(),
    machines: [],
    siteRows: emptySiteRows(),
  };
}

export function assignmentIsEmpty(assignment: Readonly<TextRow> | null | undefined): boolean {
  if (!assignment) return true;
  return PACKAGE_ASSIGNMENT_FIELDS.every((k) => (assignment[k] ?? '').trim() === '');
}

/**
 * Whether nothing worth keeping was typed: then the saved inputs are removed
 * rather than written. The company and scope alone are choices, not input.
 */
export function draftIsEmpty(d: SubmissionDraft): boolean {
  return (
    d.request === null &&
    assignmentIsEmpty(d.assignment) &&
    d.projectName === '' &&
    d.note === '' &&
    d.machines.length === 0 &&
    SITE_RECORD_KIND_KEYS.every((k) => d.siteRows[k].length === 0) &&
    ANSWER_KEYS.every((k) => d.answers[k] === '')
  );
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function textOf(v: unknown): string {
  return typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '';
}

function idOf(v: unknown): number | null {
  return typeof v === 'number' && Number.isSafeInteger(v) && v > 0 ? v : null;
}

function textRow(v: unknown, keys: readonly string[]): TextRow {
  const src = isObject(v) ? v : {};
  return Object.fromEntries(keys.map((k) => [k, textOf(src[k])]));
}

function textRows(v: unknown, keys: readonly string[]): TextRow[] {
  return Array.isArray(v) ? v.filter(isObject).map((r) => textRow(r, keys)) : [];
}

/**
 * Saved inputs as they may come back from storage: only version 1 is taken;
 * each part of another shape (an edited or damaged entry) falls back to empty
 * instead of reaching the page.
 */
export function restoreDraft(value: unknown): SubmissionDraft | null {
  if (!isObject(value) || value.v !== 1) return null;
  const siteSrc = isObject(value.siteRows) ? value.siteRows : {};
  const siteRows = emptySiteRows();
  for (const kind of SITE_RECORD_KIND_KEYS) {
    siteRows[kind] = textRows(
      siteSrc[kind],
      SITE_RECORD_KINDS[kind].fields.map((f) => f.key),
    );
  }
  const request = isObject(value.request) && Array.isArray(value.request.docs) ? (value.request as unknown as SubmissionRequest) : null;
  return {
    v: 1,
    companyId: idOf(value.companyId),
    scopeProjectId: idOf(value.scopeProjectId),
    projectName: textOf(value.projectName),
    note: textOf(value.note),
    assignment: textRow(value.assignment, PACKAGE_ASSIGNMENT_FIELDS),
    assignmentOpen: value.assignmentOpen === true,
    request,
    answers: textRow(value.answers, ANSWER_KEYS) as Answers,
    machines: textRows(value.machines, PACKAGE_MACHINE_FIELDS),
    siteRows,
  };
}

// --- the request -------------------------------------------------------------

/** Whether the request asks for the document. */
export function requestAsks(request: SubmissionRequest | null, docKey: string): boolean {
  return request !== null && request.docs.some((d) => d.key === docKey && d.requested);
}

/** The bring-in questions whose document the request asks for. */
export function askedBringIns(request: SubmissionRequest | null): BringInQuestion[] {
  return BRING_IN_QUESTIONS.filter((q) => requestAsks(request, q.docKey));
}

export function asksResub(request: SubmissionRequest | null): boolean {
  return requestAsks(request, 'resub_notice') || requestAsks(request, 'resub_contract_copy');
}

export function asksMachinery(request: SubmissionRequest | null): boolean {
  return requestAsks(request, 'machinery');
}

/** Whether the answers part is shown at all. */
export function asksAnswers(request: SubmissionRequest | null): boolean {
  return asksResub(request) || asksMachinery(request) || askedBringIns(request).length > 0;
}

const REQUEST_FILLED_FIELDS = ['work_content', 'work_start_date', 'work_end_date', 'contract_date'] as const;

/** The request's contract terms put into the empty fields only; typed values stay. */
export function fillFromRequest(assignment: Readonly<TextRow>, request: SubmissionRequest): TextRow {
  const out = { ...assignment };
  const target = isObject(request.target) ? request.target : null;
  if (!target) return out;
  for (const k of REQUEST_FILLED_FIELDS) {
    if ((out[k] ?? '').trim() === '') out[k] = textOf(target[k]);
  }
  const amount = Number(target.contract_amount);
  if ((out.contract_amount ?? '').trim() === '' && Number.isFinite(amount) && amount > 0) out.contract_amount = String(amount);
  return out;
}

/** The 施工体制台帳 line of the request summary. */
export function ledgerText(request: SubmissionRequest): string {
  const status = isObject(request.ledger) ? request.ledger.status : undefined;
  if (status === 'yes') return '作成する工事です';
  if (status === 'no') return '法令上の作成義務はない工事です';
  return '元請で確認中です';
}

/** Where the package goes: the request's submit-to, else the requester. */
export function submitToText(request: SubmissionRequest): string {
  const r: Record<string, unknown> = isObject(request.requester) ? { ...request.requester } : {};
  return textOf(r.submit_to).trim() || textOf(r.company_name);
}

const LEVEL_ORDER: Readonly<Record<string, number>> = { legal: 0, conditional: 1, prime: 2 };

/** The requested documents, legal first, then conditional, then the prime's own. */
export function requestedDocsByLevel(request: SubmissionRequest): SubmissionRequest['docs'] {
  return request.docs
    .map((d, i) => ({ d, i }))
    .filter(({ d }) => d.requested)
    .sort((a, b) => (LEVEL_ORDER[a.d.level] ?? 3) - (LEVEL_ORDER[b.d.level] ?? 3) || a.i - b.i)
    .map(({ d }) => d);
}

// --- works -------------------------------------------------------------------

/**
 * The set after ticking or clearing one box: "no works" stands alone, and any
 * real work takes its place.
 */
export function toggleWork(current: readonly string[], code: string, checked: boolean): string[] {
  if (!checked) return current.filter((c) => c !== code);
  if (code === NO_WORKS) return [NO_WORKS];
  return [...current.filter((c) => c !== NO_WORKS && c !== code), code];
}

/** planned_works after the change, in its stored form. */
export function plannedWorksAfter(stored: string, code: string, checked: boolean): string {
  return joinWorkCodes(toggleWork(parseWorkCodes(stored), code, checked));
}

// --- the package input --------------------------------------------------------

export interface SubmissionInputs {
  companyId: number;
  scopeProjectId: number | null;
  projectName: string;
  note: string;
  assignment: TextRow;
  request: SubmissionRequest | null;
  answers: Answers;
  machines: readonly TextRow[];
  siteRows: SiteRows;
}

/**
 * The contract amount as the package carries it: blank is no amount, a
 * readable amount (commas, 円, full-width digits) is a number, anything else
 * is refused with a message, so a typo never leaves the package silently.
 */
export function readContractAmount(text: string): { ok: true; value: number | null } | { ok: false; message: string } {
  if (text.trim() === '') return { ok: true, value: null };
  try {
    const n = money(text, '請負金額');
    if (n < 0) return { ok: false, message: '請負金額は0以上の数値で入力してください' };
    return { ok: true, value: n };
  } catch (e) {
    return { ok: false, message: e instanceof Error ? e.message : String(e) };
  }
}

function named(rows: readonly TextRow[], nameKey: string): TextRow[] {
  return rows.filter((r) => (r[nameKey] ?? '').trim() !== '');
}

/** The package input the page builds from; throws the amount's message when it is unreadable. */
export function submissionPackageInput(s: SubmissionInputs): CompanyPackageInput {
  let assignment: CompanyPackageInput['assignment'];
  if (!assignmentIsEmpty(s.assignment)) {
    const amount = readContractAmount(s.assignment.contract_amount ?? '');
    if (!amount.ok) throw new Error(amount.message);
    assignment = { ...s.assignment, contract_amount: amount.value ?? '' };
  }
  const note = s.note.trim();
  const machineryYes = asksMachinery(s.request) && s.answers.machinery_planned === 'あり';
  const siteRecords: Partial<Record<SiteRecordKind, TextRow[]>> = {};
  for (const q of askedBringIns(s.request)) {
    if (s.answers[q.answerKey as AnswerKey] === 'あり') siteRecords[q.kind] = named(s.siteRows[q.kind], SITE_RECORD_KINDS[q.kind].nameKey);
  }
  return {
    companyId: s.companyId,
    projectName: s.projectName.trim(),
    note,
    ...(s.scopeProjectId !== null ? { onlyProjectId: s.scopeProjectId } : {}),
    ...(assignment ? { assignment } : {}),
    ...(s.request ? { response: { request_id: s.request.request_id, answers: { ...s.answers, note } } } : {}),
    ...(machineryYes ? { machines: named(s.machines, 'machine_name') } : {}),
    ...(Object.keys(siteRecords).length > 0 ? { siteRecords } : {}),
  };
}

/** "このファイルに入るもの：…" for the build step. */
export function previewSentence(p: { companyName: string; workerCount: number; assignment: boolean; response: boolean; machineCount: number | null }): string {
  let s = `このファイルに入るもの：${p.companyName} の会社情報と 作業員 ${p.workerCount} 名（氏名・生年月日・住所・緊急連絡先・資格を含みます）`;
  if (p.assignment) s += '、この工事での体制';
  if (p.response) s += '、依頼への回答';
  if (p.machineCount !== null) s += `、持込機械 ${p.machineCount}台`;
  return `${s}。 提出先の元請以外へは渡さないでください。`;
}

// --- the prime's side ---------------------------------------------------------

const ISO_STAMP = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?(Z|[+-]\d{2}:?\d{2})$/u;

/**
 * The day a package was made, in local time. The stamp is UTC, so its own
 * first ten characters name the day before for anything made in Japan before
 * 09:00. A stamp that reads as no time keeps its first ten characters.
 */
export function packageCreatedDate(createdAt: string): string {
  const text = createdAt.trim();
  const m = ISO_STAMP.exec(text);
  if (m) {
    const [y, mo, d, h, mi, s] = [m[1], m[2], m[3], m[4], m[5], m[6] ?? '0'].map(Number) as [number, number, number, number, number, number];
    // Date.parse also takes impossible dates and 24:00: check the parts first.
    const lastDay = new Date(Date.UTC(y, mo, 0)).getUTCDate();
    const valid = mo >= 1 && mo <= 12 && d >= 1 && d <= lastDay && h <= 23 && mi <= 59 && s <= 59;
    const t = Date.parse(text);
    if (valid && Number.isFinite(t)) {
      const local = new Date(t);
      const pad = (n: number) => String(n).padStart(2, '0');
      return `${local.getFullYear()}-${pad(local.getMonth() + 1)}-${pad(local.getDate())}`;
    }
  }
  return createdAt.slice(0, 10);
}

/** The counts line of a loaded file: "作業員 n 名 ／ 資格 n 件" and what else it holds. */
export function returnCountsLine(summary: PackageSummary): string {
  let s = `作業員 ${summary.workerCount} 名 ／ 資格 ${summary.qualificationCount} 件`;
  if (summary.foreignCount > 0) s += ` ／ 外国人の情報 ${summary.foreignCount} 件`;
  if (summary.machineCount > 0) s += ` ／ 持込機械 ${summary.machineCount} 台`;
  for (const kind of SITE_RECORD_KIND_KEYS) {
    const n = summary.siteRecordCounts[kind] ?? 0;
    if (n > 0) s += ` ／ ${SITE_RECORD_KINDS[kind].title} ${n} 件`;
  }
  return s;
}

/** Whether the file carries something only a project can take. */
export function needsProject(pkg: SubmissionPackage): boolean {
  return pkg.assignment !== null || pkg.machines.length > 0;
}

/** The lines of an import's result, each only under its condition. */
export function mergeResultLines(r: PackageMergeResult): string[] {
  const lines: string[] = [];
  let company = r.companyCreated ? '会社：新しく登録' : '会社：登録済みの会社に合わせた';
  if (r.companyUpdated) company += '（情報を更新）';
  if (r.companyFilled > 0) company += `（空欄 ${r.companyFilled} 項目を埋めた）`;
  lines.push(company);
  let workers = `作業員：${r.workersAdded} 名を追加`;
  if (r.workersSkipped > 0) workers += ` ／ ${r.workersSkipped} 名は登録済み`;
  if (r.workersUpdated > 0) workers += `（うち ${r.workersUpdated} 名は空欄を埋めた）`;
  lines.push(workers);
  let quals = `資格 ${r.qualificationsAdded} 件`;
  if (r.foreignAdded > 0) quals += ` ／ 外国人の情報 ${r.foreignAdded} 件`;
  lines.push(quals);
  if (r.assignedCompany) lines.push(`工事に入れた：会社1社・作業員 ${r.assignedWorkers} 名`);
  if (r.assignmentApplied > 0) lines.push(`この工事での体制：${r.assignmentApplied} 項目を反映`);
  if (r.machinesAdded > 0 || r.machinesUpdated > 0) {
    lines.push(`持込機械：${r.machinesAdded} 台を追加${r.machinesUpdated > 0 ? ` ／ ${r.machinesUpdated} 台の空欄を埋めた` : ''}`);
  }
  if (r.siteRecordsAdded > 0 || r.siteRecordsUpdated > 0) {
    lines.push(`車両・有機溶剤等・火気：${r.siteRecordsAdded} 件を追加${r.siteRecordsUpdated > 0 ? ` ／ ${r.siteRecordsUpdated} 件の空欄を埋めた` : ''}`);
  }
  for (const note of r.notes) lines.push(`※ ${note}`);
  return lines;
}

/** Companies with the own company first, then by name; projects newest id first. */
export function orderCompanies<T extends { id: number; company_name: string; is_own_company?: unknown }>(rows: readonly T[]): T[] {
  const own = (c: T) => (Number(c.is_own_company) === 1 ? 0 : 1);
  return [...rows].sort((a, b) => own(a) - own(b) || a.company_name.localeCompare(b.company_name, 'ja') || a.id - b.id);
}

export function orderProjects<T extends { id: number }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => b.id - a.id);
}

/**
 * A counter for answers that arrive out of order: only the answer to the
 * latest call is taken, so a slow answer for an earlier company never lands
 * in the fields of the one chosen since.
 */
export function latestOnly(): { next: () => number; isLatest: (ticket: number) => boolean } {
  let serial = 0;
  return { next: () => ++serial, isLatest: (ticket) => ticket === serial };
}
