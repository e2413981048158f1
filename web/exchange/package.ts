// The submission package: its builder, its reader and the rules both apply,
// so a package read back equals the one that was written.
import { normalizeDate } from '../data/dates';
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import { companyNameKey } from '../rules/name_keys';
import { joinWorkCodes, parseWorkCodes } from '../rules/work_matching';
import { reducePlannedAnswer, scalarText } from './intake_values';
import {
  PACKAGE_ANSWER_KEYS,
  PACKAGE_ASSIGNMENT_FIELDS,
  PACKAGE_COMPANY_FIELDS,
  PACKAGE_FOREIGN_FIELDS,
  PACKAGE_KIND,
  PACKAGE_MACHINE_FIELDS,
  PACKAGE_QUALIFICATION_FIELDS,
  PACKAGE_VERSION,
  PACKAGE_WORKER_FIELDS,
  PLANNED_ANSWER_KEYS,
} from './package_fields';
import { SUBMISSION_REQUEST_KIND } from './request_types';
import { ui, wording, type UiText } from '../core/terminology';

type FieldValue = string | number | boolean;
export type Fields = Record<string, FieldValue>;

interface PackageWorker {
  worker: Fields;
  qualifications: Fields[];
  foreign: Fields | null;
}

interface PackageResponse {
  request_id: string;
  answers: Record<string, string>;
  cleared?: string[];
}

interface PackageMeta {
  submitted_by: string;
  project_name: string;
  note: string;
}

type PackageSiteRecords = Record<SiteRecordKind, Fields[]>;

interface LaborInsuranceConflict {
  current: string;
  legacy: string;
  selected?: 'current' | 'legacy';
}

export interface SubmissionPackage {
  kind: string;
  version: string;
  created_at: string;
  app_version: string;
  meta: PackageMeta;
  company: Fields;
  company_absent?: string[];
  workers: PackageWorker[];
  assignment: Fields | null;
  response: PackageResponse | null;
  machines: Fields[];
  site_records: PackageSiteRecords;
  /** Only in memory, after reading an old package with two labour-insurance numbers. */
  labor_insurance_conflict?: LaborInsuranceConflict;
}

export interface PackageSummary {
  companyName: string;
  submittedBy: string;
  projectName: string;
  note: string;
  createdAt: string;
  appVersion: string;
  workerCount: number;
  qualificationCount: number;
  foreignCount: number;
  hasAssignment: boolean;
  machineCount: number;
  siteRecordCounts: Record<SiteRecordKind, number>;
  requestId: string;
}

type Source = Record<string, unknown> | null | undefined;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isBlank(value: unknown): boolean {
  return scalarText(value).trim() === '';
}

/** Longest text a field of a package may hold; no real address, name or note comes near it. */
export const MAX_PACKAGE_TEXT = 1000;
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/u;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u0008\u000B-\u001F\u007F-\u009F]/gu;

/** The text with control characters other than tab and line feed as blanks. */
export function withoutControls(text: string): string {
  return text.replace(CONTROL, ' ');
}

/** The refusal for a text holding half of a character (an unpaired surrogate), or null. */
export function brokenTextProblem(value: string, place: string, field: string): string | null {
  return LONE_SURROGATE.test(value) ? `${place}の「${field}」に壊れた文字があります（元のファイルを作り直してもらってください）` : null;
}

/** The refusal for a text that no field may hold, or null. */
export function textProblem(value: string, place: string, field: string): string | null {
  const broken = brokenTextProblem(value, place, field);
  if (broken !== null) return broken;
  if (value.length > MAX_PACKAGE_TEXT) {
    return `${place}の「${field}」が長すぎます（${value.length.toLocaleString('ja-JP')} 文字。${MAX_PACKAGE_TEXT.toLocaleString('ja-JP')} 文字までです）`;
  }
  return null;
}

/** The listed fields in order; missing, null and non-scalar values become empty text, control characters blanks. */
function pickFields(source: Source, fields: readonly string[]): Fields {
  const out: Fields = {};
  for (const f of fields) {
    const v = source ? source[f] : undefined;
    out[f] = typeof v === 'string' ? withoutControls(v) : typeof v === 'number' || typeof v === 'boolean' ? v : '';
  }
  return out;
}

/** A contract amount without separators, 円 and spaces: a number above 0, else empty text. */
function normalizeContractAmount(value: unknown): number | '' {
  const text = scalarText(value).replace(/[,，円\s]/gu, '');
  if (text === '') return '';
  const n = Number(text);
  return Number.isFinite(n) && n > 0 ? n : '';
}

function normalizeAssignment(source: unknown): Fields | null {
  if (!isPlainObject(source)) return null;
  const out = pickFields(source, PACKAGE_ASSIGNMENT_FIELDS);
  out.contract_amount = normalizeContractAmount(out.contract_amount);
  return Object.values(out).every(isBlank) ? null : out;
}

const REQUEST_ID = /^[A-Za-z0-9_-]{1,64}$/;

function normalizeRequestId(value: unknown): string {
  const s = scalarText(value).trim();
  return REQUEST_ID.test(s) ? s : '';
}

function normalizeResponse(source: unknown): PackageResponse | null {
  if (!isPlainObject(source)) return null;
  const given = isPlainObject(source.answers) ? source.answers : {};
  const answers: Record<string, string> = {};
  for (const key of PACKAGE_ANSWER_KEYS) {
    const text = scalarText(given[key]).trim();
    if (PLANNED_ANSWER_KEYS.includes(key)) answers[key] = reducePlannedAnswer(text);
    else if (key === 'planned_works') answers[key] = joinWorkCodes(parseWorkCodes(text));
    else answers[key] = text;
  }
  const requestId = normalizeRequestId(source.request_id);
  if (requestId === '' && Object.values(answers).every((a) => a === '')) return null;
  const response: PackageResponse = { request_id: requestId, answers };
  const cleared =
    Array.isArray(source.cleared) && answers.planned_works === '' ? [...new Set(source.cleared.filter((c): c is string => c === 'planned_works'))] : [];
  if (cleared.length > 0) response.cleared = cleared;
  return response;
}

function namedEntries(list: unknown, nameKey: string, fields: readonly string[]): Fields[] {
  if (!Array.isArray(list)) return [];
  return list.filter((e) => isPlainObject(e) && !isBlank(e[nameKey])).map((e) => pickFields(e as Source, fields));
}

export function siteRecordFieldKeys(kind: SiteRecordKind): string[] {
  return SITE_RECORD_KINDS[kind].fields.map((f) => f.key);
}

function normalizeMachines(list: unknown): Fields[] {
  return namedEntries(list, 'machine_name', PACKAGE_MACHINE_FIELDS);
}

function normalizeSiteRecords(source: unknown): PackageSiteRecords {
  const given = isPlainObject(source) ? source : {};
  const out = {} as PackageSiteRecords;
  for (const kind of SITE_RECORD_KIND_KEYS) {
    out[kind] = namedEntries(given[kind], SITE_RECORD_KINDS[kind].nameKey, siteRecordFieldKeys(kind));
  }
  return out;
}

export interface PackageInput {
  company: Source;
  workers: readonly { worker: Source; qualifications?: readonly Source[] | null; foreign?: Source }[];
  meta?: { submitted_by?: string; project_name?: string; note?: string };
  companyAbsent?: readonly string[];
  assignment?: Source;
  response?: { request_id?: unknown; answers?: Record<string, unknown>; cleared?: unknown } | null;
  machines?: readonly Source[];
  siteRecords?: Partial<Record<SiteRecordKind, readonly Source[]>>;
  appVersion?: string;
  createdAt?: string;
}

/** The package object with its members in file order. Pure. */
export function buildSubmissionPackage(input: PackageInput): SubmissionPackage {
  const company = pickFields(input.company, PACKAGE_COMPANY_FIELDS);
  const companyName = scalarText(company.company_name);
  const meta: PackageMeta = {
    submitted_by: input.meta?.submitted_by || companyName || '',
    project_name: input.meta?.project_name ?? '',
    note: input.meta?.note ?? '',
  };
  return {
    kind: PACKAGE_KIND,
    version: PACKAGE_VERSION,
    created_at: input.createdAt ?? new Date().toISOString(),
    app_version: input.appVersion ?? '',
    meta,
    company,
    ...(input.companyAbsent && input.companyAbsent.length > 0 ? { company_absent: [...input.companyAbsent] } : {}),
    workers: input.workers.map((w) => ({
      worker: pickFields(w.worker, PACKAGE_WORKER_FIELDS),
      qualifications: (w.qualifications ?? []).map((q) => pickFields(q, PACKAGE_QUALIFICATION_FIELDS)),
      foreign: isPlainObject(w.foreign) ? pickFields(w.foreign, PACKAGE_FOREIGN_FIELDS) : null,
    })),
    assignment: normalizeAssignment(input.assignment),
    response: normalizeResponse(input.response),
    machines: normalizeMachines(input.machines),
    site_records: normalizeSiteRecords(input.siteRecords),
  };
}

/** The file text: two-space indentation, no byte-order mark. */
export function packageText(pkg: SubmissionPackage): string {
  const { labor_insurance_conflict: _conflict, ...stored } = pkg;
  return JSON.stringify(stored, null, 2);
}

function summarizePackage(pkg: SubmissionPackage): PackageSummary {
  const siteRecordCounts = {} as Record<SiteRecordKind, number>;
  for (const kind of SITE_RECORD_KIND_KEYS) siteRecordCounts[kind] = pkg.site_records[kind].length;
  return {
    companyName: scalarText(pkg.company.company_name),
    submittedBy: pkg.meta.submitted_by,
    projectName: pkg.meta.project_name,
    note: pkg.meta.note,
    createdAt: pkg.created_at,
    appVersion: pkg.app_version,
    workerCount: pkg.workers.length,
    qualificationCount: pkg.workers.reduce((n, w) => n + w.qualifications.length, 0),
    foreignCount: pkg.workers.filter((w) => w.foreign !== null).length,
    hasAssignment: pkg.assignment !== null,
    machineCount: pkg.machines.length,
    siteRecordCounts,
    requestId: pkg.response?.request_id ?? '',
  };
}

export interface PackageReadResult {
  ok: boolean;
  errors: string[];
  pkg?: SubmissionPackage;
  summary?: PackageSummary;
}

const SITE_RECORD_PLACES: Record<SiteRecordKind, string> = {
  vehicles: '車両',
  chemicals: '有機溶剤等',
  fire_permits: '火気使用',
};

/** Problems of members that are objects or lists where text or a number belongs. */
function nonScalarProblems(source: unknown, place: string, errors: string[]): void {
  if (!isPlainObject(source)) return;
  for (const [field, value] of Object.entries(source)) {
    if (typeof value === 'object' && value !== null) errors.push(`${place}の「${field}」が文字・数値ではありません`);
    const problem = typeof value === 'string' ? textProblem(value, place, field) : null;
    if (problem) errors.push(problem);
  }
}

function listProblems(list: unknown, place: string, errors: string[]): void {
  if (!Array.isArray(list)) return;
  list.forEach((entry, i) => {
    if (!isPlainObject(entry)) errors.push(`${place}[${i + 1}]の形式が不正です`);
    else nonScalarProblems(entry, `${place}[${i + 1}]`, errors);
  });
}

/** Thrown as the error's text, so it is worded here, where it is made. */
function kindError(value: Record<string, unknown>): string {
  if ('data' in value && 'app' in value) {
    return wording(
      'これはバックアップファイルです（提出パッケージではありません）。バックアップの復元は「データ管理 → バックアップから復元」を使ってください。',
    );
  }
  if (value.kind === SUBMISSION_REQUEST_KIND) {
    return wording(
      'これは元請からの提出依頼ファイルです（提出パッケージではありません）。下請側の「書類のやりとり」の「依頼ファイルを読み込む（.json）」で開いてください。',
    );
  }
  return wording('提出パッケージのファイルではありません（種別が一致しません）');
}

/** Checks and normalises an already parsed JSON value. Never throws. */
export function parseSubmissionPackage(value: unknown): PackageReadResult {
  if (!isPlainObject(value)) return { ok: false, errors: ['ファイルの中身がJSONオブジェクトではありません'] };
  if (value.kind !== PACKAGE_KIND) return { ok: false, errors: [kindError(value)] };
  const errors: string[] = [];
  if (typeof value.version !== 'string') errors.push('versionがありません');
  const company = value.company;
  if (!isPlainObject(company)) errors.push('会社情報がありません');
  else if (isBlank(company.company_name)) errors.push('会社名が空です');
  nonScalarProblems(company, '会社情報', errors);
  nonScalarProblems(value.meta, '提出者情報', errors);
  if (!Array.isArray(value.workers)) errors.push('作業員リストが配列ではありません');
  else {
    value.workers.forEach((entry, i) => {
      const n = i + 1;
      if (!isPlainObject(entry)) {
        errors.push(`作業員[${n}]の形式が不正です`);
        return;
      }
      if (!isPlainObject(entry.worker)) errors.push(`作業員[${n}]のデータがありません`);
      else {
        if (isBlank(entry.worker.last_name) && isBlank(entry.worker.first_name)) errors.push(`作業員[${n}]の氏名が空です`);
        nonScalarProblems(entry.worker, `作業員[${n}]`, errors);
      }
      if (entry.qualifications !== undefined && !Array.isArray(entry.qualifications)) {
        errors.push(`作業員[${n}]の資格リストが配列ではありません`);
      }
      listProblems(entry.qualifications, `作業員[${n}]の資格`, errors);
      nonScalarProblems(entry.foreign, `作業員[${n}]の外国人情報`, errors);
    });
  }
  const optionalObject = (v: unknown) => v === undefined || v === null || isPlainObject(v);
  if (!optionalObject(value.assignment)) errors.push('この工事での体制の形式が不正です');
  nonScalarProblems(value.assignment, 'この工事での体制', errors);
  if (!optionalObject(value.response)) errors.push('提出依頼への回答の形式が不正です');
  else if (isPlainObject(value.response)) {
    if (typeof value.response.request_id === 'object' && value.response.request_id !== null) {
      errors.push('提出依頼への回答の「request_id」が文字・数値ではありません');
    }
    nonScalarProblems(value.response.answers, '提出依頼への回答', errors);
  }
  if (value.machines !== undefined && value.machines !== null && !Array.isArray(value.machines)) errors.push('持込機械の形式が不正です');
  listProblems(value.machines, '持込機械', errors);
  if (!optionalObject(value.site_records)) errors.push('車両・有機溶剤等・火気の形式が不正です');
  else if (isPlainObject(value.site_records)) {
    for (const kind of SITE_RECORD_KIND_KEYS) listProblems(value.site_records[kind], SITE_RECORD_PLACES[kind], errors);
  }
  if (errors.length > 0) return { ok: false, errors };

  const source = company as Record<string, unknown>;
  const companyFields = pickFields(source, PACKAGE_COMPANY_FIELDS);
  const legacy = scalarText(source.labor_insurance_number).trim();
  let filledFromLegacy = false;
  let conflict: LaborInsuranceConflict | undefined;
  if (legacy !== '') {
    if (scalarText(companyFields.insurance_number).trim() === '') {
      companyFields.insurance_number = legacy;
      filledFromLegacy = true;
    }
    const current = scalarText(companyFields.insurance_number).trim();
    if (current !== legacy) conflict = { current, legacy };
    companyFields.labor_insurance_number = legacy;
  }
  const listedAbsent = Array.isArray(value.company_absent) ? value.company_absent.filter((f): f is string => typeof f === 'string') : [];
  const companyAbsent = PACKAGE_COMPANY_FIELDS.filter(
    (f) => !(filledFromLegacy && f === 'insurance_number') && (!Object.hasOwn(source, f) || listedAbsent.includes(f)),
  );
  const meta = isPlainObject(value.meta) ? value.meta : {};
  const workers = value.workers as Record<string, unknown>[];
  const pkg: SubmissionPackage = {
    kind: PACKAGE_KIND,
    version: scalarText(value.version) || PACKAGE_VERSION,
    created_at: scalarText(value.created_at),
    app_version: scalarText(value.app_version),
    meta: {
      submitted_by: withoutControls(scalarText(meta.submitted_by)),
      project_name: withoutControls(scalarText(meta.project_name)),
      note: withoutControls(scalarText(meta.note)),
    },
    company: companyFields,
    company_absent: companyAbsent,
    workers: workers.map((w) => ({
      worker: pickFields(w.worker as Source, PACKAGE_WORKER_FIELDS),
      qualifications: Array.isArray(w.qualifications) ? w.qualifications.map((q) => pickFields(q as Source, PACKAGE_QUALIFICATION_FIELDS)) : [],
      foreign: isPlainObject(w.foreign) ? pickFields(w.foreign, PACKAGE_FOREIGN_FIELDS) : null,
    })),
    assignment: normalizeAssignment(value.assignment),
    response: normalizeResponse(value.response),
    machines: normalizeMachines(value.machines),
    site_records: normalizeSiteRecords(value.site_records),
  };
  if (conflict) pkg.labor_insurance_conflict = conflict;
  return { ok: true, errors: [], pkg, summary: summarizePackage(pkg) };
}

/** Reads package file text; one leading byte-order mark is ignored. */
export function parsePackageText(text: string): PackageReadResult {
  let value: unknown;
  try {
    value = JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
  } catch {
    return { ok: false, errors: ['ファイルを読み取れませんでした（JSONとして解析できません）'] };
  }
  return parseSubmissionPackage(value);
}

export function hasUnresolvedInsuranceConflict(pkg: SubmissionPackage): boolean {
  const c = pkg.labor_insurance_conflict;
  if (!c) return false;
  if (!c.selected) return true;
  return scalarText(pkg.company.insurance_number) !== c[c.selected];
}

export function choosePackageInsurance(pkg: SubmissionPackage, choice: 'current' | 'legacy'): SubmissionPackage {
  const c = pkg.labor_insurance_conflict;
  if (!c) return pkg;
  return {
    ...pkg,
    company: { ...pkg.company, insurance_number: c[choice] },
    labor_insurance_conflict: { ...c, selected: choice },
  };
}

/** Last and first name joined, NFKC-normalised, without any white space. */
export function personNameKey(lastName: unknown, firstName: unknown): string {
  return `${scalarText(lastName)}${scalarText(firstName)}`.normalize('NFKC').replace(/\s/gu, '');
}

/** A birth date compared as its normalised form, else as its trimmed text. */
export function birthKey(value: unknown): string {
  const text = scalarText(value).trim();
  return normalizeDate(text) || text;
}

/**
 * Which of the same-name candidates is the person with this birth date:
 * those with the same date; failing that, the only candidate when it has no
 * date. Without a birth date: the only candidate, or "ambiguous" for several.
 */
export function matchWorkersByBirthDate<T extends { birth_date?: unknown }>(candidates: readonly T[], birthDate: unknown): T[] | 'ambiguous' {
  const birth = birthKey(birthDate);
  if (birth !== '') {
    const same = candidates.filter((c) => birthKey(c.birth_date) === birth);
    if (same.length > 0) return same;
    if (candidates.length === 1 && birthKey(candidates[0].birth_date) === '') return [candidates[0]];
    return [];
  }
  if (candidates.length <= 1) return [...candidates];
  return 'ambiguous';
}

/**
 * The refusal when a return carries a company name that is not the addressed
 * company's (legal forms and variant characters aside); null when they agree
 * or either is blank.
 */
export function returnNameMismatch(packageName: string, registeredName: string): UiText | null {
  const p = packageName.trim();
  const r = registeredName.trim();
  if (p === '' || r === '' || companyNameKey(p) === companyNameKey(r)) return null;
  return ui`返送された会社名「${p}」は、依頼先「${r}」と別の会社名です。依頼先へ取り込むか確認してください`;
}
