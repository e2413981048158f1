// The submission request: its id, its builder and its reader. The file the
// prime sends is the same object as the stored `request_json`, only indented.
import { isRequiredDocKey, readCollect, readLevel, type RequiredDocRecord, type TriState } from '../rules/required_docs';
import { parseExternalChecklist } from './external_checklist';
import { brokenTextProblem } from './package';
import { validFormBases } from './form_bases';
import { SUBMISSION_REQUEST_KIND, SUBMISSION_REQUEST_VERSION, type RequestDoc, type SubmissionRequest } from './request_types';

export { SUBMISSION_REQUEST_KIND, SUBMISSION_REQUEST_VERSION };
export type { RequestDoc, SubmissionRequest };

const PACKAGE_KIND = 'Calverond-SubmissionPackage';

type Source = Record<string, unknown>;

function isPlainObject(value: unknown): value is Source {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Missing and null are empty text; numbers and booleans their text; nothing is trimmed. */
function str(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

function triState(value: unknown): TriState {
  return value === 'yes' || value === 'no' ? value : 'unknown';
}

function flagOrNull(value: unknown): boolean | null {
  return value === true || value === false ? value : null;
}

// Request ids: three random bytes from the platform's generator, each in base 36.

/** "REQ-" + the date without hyphens + "-" + six characters of 0–9 and A–Z. */
export function newRequestId(issueDate: string): string {
  const bytes = new Uint8Array(3);
  globalThis.crypto.getRandomValues(bytes);
  const suffix = Array.from(bytes, (b) => b.toString(36).padStart(2, '0'))
    .join('')
    .toUpperCase();
  return `REQ-${issueDate.replace(/-/g, '')}-${suffix}`;
}

export const REQUEST_ID_PATTERN = /^REQ-\d{8}-[0-9A-Z]{6}$/;

/** The addressed company's entry of the determination: what the request needs of it. */
export interface RequestCompanyEntry {
  docs: readonly RequiredDocRecord[];
  exclusiveRequired: TriState;
}

export interface RequestCustomDocInput {
  id: string | number;
  title: string;
  what?: string;
  target?: string;
  template_name?: string;
}

export interface BuildRequestInput {
  requestId: string;
  createdAt: string;
  dueDate?: string | null;
  determination: { ledger: TriState; ledgerReasonForSubs: string };
  company: RequestCompanyEntry;
  project: SubmissionRequest['project'];
  prime: SubmissionRequest['prime'];
  requester: SubmissionRequest['requester'];
  target: SubmissionRequest['target'];
  requestedOverride?: Readonly<Record<string, boolean>> | null;
  electronicConsent?: { obtained?: boolean; date?: string | null } | null;
  note?: string | null;
  customDocs?: readonly RequestCustomDocInput[] | null;
}

function requestDoc(doc: RequiredDocRecord, requested: boolean): RequestDoc {
  const out: RequestDoc = {
    key: doc.key,
    title: doc.title,
    level: doc.level,
    collect: doc.collect,
    requested,
    locked: doc.locked,
    condition: doc.condition,
    what: doc.what,
    why: doc.why,
    basis: doc.basis,
  };
  if (doc.copies) out.copies = doc.copies;
  return out;
}

/** The request object with its members in file order. */
export function buildSubmissionRequest(input: BuildRequestInput): SubmissionRequest {
  const override = input.requestedOverride ?? {};
  const docs = input.company.docs.map((doc) => {
    const requested = doc.locked ? true : Object.hasOwn(override, doc.key) ? override[doc.key] === true : doc.requested;
    return requestDoc(doc, requested);
  });
  const request: SubmissionRequest = {
    kind: SUBMISSION_REQUEST_KIND,
    version: SUBMISSION_REQUEST_VERSION,
    request_id: input.requestId,
    created_at: input.createdAt,
    due_date: str(input.dueDate),
    project: { ...input.project },
    prime: { ...input.prime },
    requester: { ...input.requester },
    target: { ...input.target },
    ledger: { status: input.determination.ledger, reason: input.determination.ledgerReasonForSubs },
    exclusive_required: input.company.exclusiveRequired,
    docs,
    electronic_consent: { obtained: input.electronicConsent?.obtained === true, date: str(input.electronicConsent?.date) },
    note: str(input.note),
    foreign_bases: [],
  };
  const custom = input.customDocs ?? [];
  if (custom.length > 0) {
    request.custom_docs = custom.map((c) => ({
      ...c,
      what: str(c.what),
      target: c.target === 'worker' ? 'worker' : 'company',
      template_name: str(c.template_name),
    }));
  }
  return orderRequestMembers(request);
}

const MEMBER_ORDER: readonly string[] = [
  'kind',
  'version',
  'request_id',
  'created_at',
  'due_date',
  'project',
  'prime',
  'requester',
  'target',
  'ledger',
  'exclusive_required',
  'docs',
  'electronic_consent',
  'note',
  'custom_docs',
  'foreign_checklist',
  'foreign_bases',
];

/** The same request with its members in file order (members added later land in their place). */
export function orderRequestMembers(request: SubmissionRequest): SubmissionRequest {
  const source = request as unknown as Source;
  const out: Source = {};
  for (const key of MEMBER_ORDER) if (source[key] !== undefined) out[key] = source[key];
  for (const [key, v] of Object.entries(source)) if (!(key in out) && v !== undefined) out[key] = v;
  return out as unknown as SubmissionRequest;
}

/** The file form: two-space indent. The stored form is `JSON.stringify(request)`. */
export function requestFileText(request: SubmissionRequest): string {
  return JSON.stringify(request, null, 2);
}

// Reading.

export interface RequestReadResult {
  ok: boolean;
  errors: string[];
  request?: SubmissionRequest;
}

const TEXT_GROUPS: readonly { member: string; place: string }[] = [
  { member: 'project', place: '工事' },
  { member: 'prime', place: '元請' },
  { member: 'requester', place: '依頼者' },
  { member: 'target', place: '依頼先' },
  { member: 'ledger', place: '施工体制台帳' },
  { member: 'electronic_consent', place: '電子での通知の承諾' },
];
const TOP_TEXTS = ['request_id', 'version', 'created_at', 'due_date', 'exclusive_required', 'note'];
const DOC_TEXTS = ['key', 'title', 'level', 'collect', 'condition', 'what', 'why', 'basis', 'copies'];
const CUSTOM_TEXTS = ['id', 'title', 'what', 'target', 'template_name'];

function nonScalar(value: unknown): boolean {
  return typeof value === 'object' && value !== null;
}

/** Texts holding half of a character, anywhere below `value`: each named by its place and field. */
function brokenTexts(value: unknown, place: string, field: string, errors: string[]): void {
  if (typeof value === 'string') {
    const problem = brokenTextProblem(value, place, field);
    if (problem !== null) errors.push(problem);
  } else if (Array.isArray(value)) {
    value.forEach((v, i) => brokenTexts(v, place, `${field}[${i + 1}]`, errors));
  } else if (isPlainObject(value)) {
    for (const [k, v] of Object.entries(value)) brokenTexts(v, place, field === '' ? k : `${field}.${k}`, errors);
  }
}

/**
 * Objects or lists where a text belongs, and texts holding half of a
 * character: a hostile or broken file, refused rather than read as empty or
 * carried into the database.
 */
function textMemberProblems(value: Source): string[] {
  const errors: string[] = [];
  const check = (source: unknown, fields: readonly string[] | null, place: string) => {
    if (!isPlainObject(source)) return;
    for (const [field, v] of Object.entries(source)) {
      if (fields && !fields.includes(field)) continue;
      if (nonScalar(v)) errors.push(`${place}の「${field}」が文字・数値ではありません`);
    }
  };
  check(value, TOP_TEXTS, '提出依頼');
  for (const g of TEXT_GROUPS) check(value[g.member], null, g.place);
  if (Array.isArray(value.docs)) value.docs.forEach((d, i) => check(d, DOC_TEXTS, `提出物[${i + 1}]`));
  if (Array.isArray(value.custom_docs)) value.custom_docs.forEach((d, i) => check(d, CUSTOM_TEXTS, `独自の書類[${i + 1}]`));
  for (const [member, v] of Object.entries(value ?? {})) {
    const group = TEXT_GROUPS.find((g) => g.member === member);
    if (group) brokenTexts(v, group.place, '', errors);
    else if (member === 'docs') (Array.isArray(v) ? v : []).forEach((d, i) => brokenTexts(d, `提出物[${i + 1}]`, '', errors));
    else if (member === 'custom_docs') (Array.isArray(v) ? v : []).forEach((d, i) => brokenTexts(d, `独自の書類[${i + 1}]`, '', errors));
    else brokenTexts(v, '提出依頼', member, errors);
  }
  return errors;
}

function readDocs(list: unknown[]): RequestDoc[] {
  const docs: RequestDoc[] = [];
  for (const entry of list) {
    if (!isPlainObject(entry) || !isRequiredDocKey(entry.key)) continue;
    const locked = entry.locked === true;
    const doc: RequestDoc = {
      key: entry.key,
      title: str(entry.title),
      level: readLevel(entry.level),
      collect: readCollect(entry.collect),
      // A document the law requires is always asked for, whatever the file says.
      requested: locked || entry.requested === true,
      locked,
      condition: str(entry.condition),
      what: str(entry.what),
      why: str(entry.why),
      basis: str(entry.basis),
    };
    const copies = str(entry.copies);
    if (copies !== '') doc.copies = copies;
    docs.push(doc);
  }
  return docs;
}

function readCustomDocs(list: unknown): NonNullable<SubmissionRequest['custom_docs']> {
  if (!Array.isArray(list)) return [];
  const out: NonNullable<SubmissionRequest['custom_docs']> = [];
  for (const entry of list) {
    if (!isPlainObject(entry)) continue;
    const id = typeof entry.id === 'number' && Number.isFinite(entry.id) ? entry.id : str(entry.id);
    const title = str(entry.title);
    if (String(id).trim() === '' || title.trim() === '') continue;
    out.push({ id, title, what: str(entry.what), target: entry.target === 'worker' ? 'worker' : 'company', template_name: str(entry.template_name) });
  }
  return out;
}

/** Validates and normalises a parsed request. Never throws. */
export function parseSubmissionRequest(value: unknown): RequestReadResult {
  if (!isPlainObject(value)) return { ok: false, errors: ['ファイルの中身がJSONオブジェクトではありません'] };
  if (value.kind !== SUBMISSION_REQUEST_KIND) {
    if (value.kind === PACKAGE_KIND) {
      return { ok: false, errors: ['これは提出ファイルです（提出依頼ではありません）。元請側の「返送を取り込む」で読み込んでください。'] };
    }
    return { ok: false, errors: ['Calverond の提出依頼ファイルではありません（種別が一致しません）'] };
  }
  const project = isPlainObject(value.project) ? value.project : {};
  const prime = isPlainObject(value.prime) ? value.prime : {};
  const requester = isPlainObject(value.requester) ? value.requester : {};
  const target = isPlainObject(value.target) ? value.target : {};
  const ledger = isPlainObject(value.ledger) ? value.ledger : {};
  const consent = isPlainObject(value.electronic_consent) ? value.electronic_consent : {};
  const errors: string[] = [];
  if (str(value.request_id).trim() === '') errors.push('依頼番号がありません');
  if (str(project.name).trim() === '') errors.push('工事名がありません');
  if (str(target.company_name).trim() === '') errors.push('依頼先の会社名がありません');
  if (!Array.isArray(value.docs)) errors.push('提出物の一覧がありません');
  errors.push(...textMemberProblems(value));
  let foreignChecklist: SubmissionRequest['foreign_checklist'];
  if (Array.isArray(value.foreign_checklist)) {
    try {
      foreignChecklist = parseExternalChecklist(value.foreign_checklist) as unknown as Record<string, unknown>[];
    } catch (e) {
      errors.push(e instanceof Error ? e.message : String(e));
    }
  }
  if (errors.length > 0) return { ok: false, errors };

  const amount = target.contract_amount;
  const request: Record<string, unknown> = {
    kind: SUBMISSION_REQUEST_KIND,
    version: str(value.version) || SUBMISSION_REQUEST_VERSION,
    request_id: str(value.request_id),
    created_at: str(value.created_at),
    due_date: str(value.due_date),
    project: {
      name: str(project.name),
      client_name: str(project.client_name),
      site_address: str(project.site_address),
      start_date: str(project.start_date),
      end_date: str(project.end_date),
      public_works: flagOrNull(project.public_works),
      building_ichishiki: flagOrNull(project.building_ichishiki),
    },
    prime: { company_name: str(prime.company_name), license_number: str(prime.license_number) },
    requester: {
      company_name: str(requester.company_name),
      person: str(requester.person),
      phone: str(requester.phone),
      email: str(requester.email),
      submit_to: str(requester.submit_to),
    },
    target: {
      company_name: str(target.company_name),
      role: str(target.role),
      parent_company_name: str(target.parent_company_name),
      contract_amount: typeof amount === 'number' && Number.isFinite(amount) && amount > 0 ? amount : 0,
      contract_date: str(target.contract_date),
      work_content: str(target.work_content),
      work_start_date: str(target.work_start_date),
      work_end_date: str(target.work_end_date),
    },
    ledger: { status: triState(ledger.status), reason: str(ledger.reason) },
    exclusive_required: triState(value.exclusive_required),
    docs: readDocs(value.docs as unknown[]),
    electronic_consent: { obtained: consent.obtained === true, date: str(consent.date) },
    note: str(value.note),
  };
  const custom = readCustomDocs(value.custom_docs);
  if (custom.length > 0) request.custom_docs = custom;
  if (foreignChecklist) request.foreign_checklist = foreignChecklist;
  // Bases from a file travel to the spreadsheet readers: only well-formed ones pass.
  if (Array.isArray(value.foreign_bases)) request.foreign_bases = validFormBases(value.foreign_bases);
  return { ok: true, errors: [], request: request as unknown as SubmissionRequest };
}

/** Reads request file text; one leading byte-order mark is ignored. */
export function parseRequestText(text: string): RequestReadResult {
  let value: unknown;
  try {
    value = JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
  } catch {
    return { ok: false, errors: ['ファイルを読み取れませんでした（JSONとして解析できません）'] };
  }
  return parseSubmissionRequest(value);
}

// Stored request rows.

/**
 * The stored request as it stands now. Its due date is the row's: a reminder
 * that sets a new due date moves the row's, while the request as written into
 * the kit keeps the first one, which must not be quoted again once passed.
 */
export function readStoredRequest(row: { request_json?: string | null; due_date?: string | null }): SubmissionRequest {
  let value: unknown;
  try {
    value = JSON.parse(str(row.request_json));
  } catch {
    throw new Error('記録した依頼の内容を読み取れませんでした（依頼を出し直してください）');
  }
  const read = parseSubmissionRequest(value);
  if (!read.ok || !read.request) throw new Error(`記録した依頼の内容が不正です: ${read.errors.join('／')}`);
  const current = str(row.due_date).trim();
  return current === '' ? read.request : { ...read.request, due_date: current };
}

/** The stored last check, or null when empty or unreadable. */
export function parseLastCheck<T = Record<string, unknown>>(row: { last_check_json?: string | null }): T | null {
  const text = str(row.last_check_json);
  if (text.trim() === '') return null;
  try {
    const value: unknown = JSON.parse(text);
    return isPlainObject(value) ? (value as T) : null;
  } catch {
    return null;
  }
}

/** Requirement keys recorded as received on paper; anything else is dropped. */
export function parseReceivedPaper(text: string | null | undefined): string[] {
  try {
    const value: unknown = JSON.parse(str(text));
    if (!Array.isArray(value)) return [];
    return value.filter((k): k is string => isRequiredDocKey(k));
  } catch {
    return [];
  }
}

/** Stored answers as texts; unreadable or non-object text gives none. */
export function parseStoredAnswers(text: string | null | undefined): Record<string, string> {
  try {
    const value: unknown = JSON.parse(str(text));
    if (!isPlainObject(value)) return {};
    const out: Record<string, string> = {};
    for (const [k, v] of Object.entries(value)) out[k] = v === null || v === undefined ? '' : typeof v === 'object' ? JSON.stringify(v) : String(v);
    return out;
  } catch {
    return {};
  }
}
