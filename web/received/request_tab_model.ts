// What the requests tab shows and decides about each company's request: the
// state label and open count, the effective requested flags (the external
// checklist, the law and the user's choice), the refusals before issuing and
// the texts of the result box. Pure: reads nothing but its arguments.
import { normalizeDate } from '../data/dates';
import { isReceiptRecord } from '../data/record_kind';
import { checklistChoiceFor } from '../exchange/external_checklist';
import type { ExternalChecklistRow } from '../exchange/external_types';
import { parseLastCheck, readStoredRequest } from '../exchange/submission_request';
import type { Finding } from '../rules/findings';
import type { ItemWithState } from '../rules/request_items';
import type { RequirementLevel } from '../rules/required_docs';
import type { WorkflowStep } from '../rules/request_progress';
import { joinUi, ui, type UiText } from '../core/terminology';

type Row = Record<string, unknown>;

/** The members of a stored request row the tab reads. */
export interface TabRequestRow {
  request_id?: string | null;
  record_kind?: string | null;
  status?: string | null;
  request_json?: string | null;
  last_check_json?: string | null;
}

/** A stored check as far as the tab reads it; anything malformed reads as empty lists. */
export interface StoredCheck {
  complete: boolean;
  issues: Finding[];
  notices: string[];
  paperPending: { key: string; title: string }[];
  /** The prime's own tasks for the request; shown on the tab only, never counted as open. */
  primeTasks: string[];
  items: Row[];
  /** Whether the check has an item list at all (older checks have none). */
  hasItems: boolean;
}

function objects<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value.filter((v) => v !== null && typeof v === 'object' && !Array.isArray(v)) as T[]) : [];
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

/** The row's stored check, or null when none is stored or it cannot be read. */
export function storedCheckOf(row: TabRequestRow | null | undefined): StoredCheck | null {
  if (!row) return null;
  const raw = parseLastCheck<Row>({ last_check_json: row.last_check_json ?? '' });
  if (!raw) return null;
  const issues = objects<Finding>(raw.issues).map((f) => ({ ...f, doc: text(f.doc), docTitle: text(f.docTitle), target: text(f.target), item: text(f.item) }));
  return {
    complete: raw.complete === true,
    issues,
    notices: Array.isArray(raw.notices) ? raw.notices.map(text).filter((n) => n !== '') : [],
    paperPending: objects<Row>(raw.paperPending).map((p) => ({ key: text(p.key), title: text(p.title) })),
    primeTasks: Array.isArray(raw.primeTasks) ? raw.primeTasks.map(text).filter((n) => n !== '') : [],
    items: objects<Row>(raw.items),
    hasItems: Array.isArray(raw.items),
  };
}

/**
 * What is still open, counted as the subcontractor receives it: one for each
 * finding the notice and the reminder list, and one for each document still
 * to come. Every count of a request (its state, the status table, the import
 * toast, the reminder) is this one.
 */
export function openCount(check: { issues: readonly unknown[]; paperPending: readonly unknown[] }): number {
  return check.issues.length + check.paperPending.length;
}

export const RECHECK_FAILED_TEXT = '確認し直せませんでした（前回の確認結果です）';

/** The request state of a company as one label. */
export function requestStateLabel(row: TabRequestRow | null | undefined): string {
  if (!row) return '未依頼';
  if (isReceiptRecord(row)) return '依頼なしで受領';
  if (row.status === 'complete') return 'そろった';
  if (row.status === 'incomplete') {
    const check = storedCheckOf(row);
    return `不足・確認 ${check ? openCount(check) : 0}件`;
  }
  return '依頼済み（返送待ち）';
}

/** The status table's count column: the open count, or "未確認" without a stored check. */
export function missingCountText(row: TabRequestRow | null | undefined): string {
  const check = storedCheckOf(row);
  return check ? String(openCount(check)) : '未確認';
}

/** The status table's link: what the clerk does next with this company. */
export function nextActionText(tier: number, row: TabRequestRow | null | undefined): string {
  if (row && isReceiptRecord(row)) return '受領内容と不足を開く';
  if (row) return '取込・不足を確認';
  if (tier === 1) return '依頼を作る';
  return '内容を見る（依頼は一次会社にまとめます）';
}

/** The step that opens on the first load. */
export function firstOpenStep(step: WorkflowStep, progressTotal: number, anyReceipt: boolean): WorkflowStep {
  if (anyReceipt && progressTotal === 0) return 4;
  const map: Record<WorkflowStep, WorkflowStep> = { 1: 1, 2: 4, 3: 5, 4: 4, 5: 4 };
  return map[step];
}

/** Whether a stored request asks for health checks only through the roster (an older request). */
export function lacksHealthCheckDoc(row: TabRequestRow | null | undefined): boolean {
  if (!row || !row.request_json) return false;
  try {
    const request = readStoredRequest({ request_json: row.request_json });
    return !request.docs.some((d) => d.key === 'health_check');
  } catch {
    return false;
  }
}

/** The custom documents a stored request carried, by id. */
export function storedCustomDocIds(row: TabRequestRow | null | undefined): Set<string> | null {
  if (!row || !row.request_json) return null;
  try {
    const request = readStoredRequest({ request_json: row.request_json });
    return new Set((request.custom_docs ?? []).map((c) => String(c.id)));
  } catch {
    return null;
  }
}

// Effective requested flags.

export interface FlagDoc {
  key: string;
  requested: boolean;
  locked: boolean;
}

export interface EffectiveFlag {
  requested: boolean;
  /** The project's checklist names the document: the box is not the clerk's to change. */
  byChecklist: boolean;
}

/**
 * Whether a requirement document is asked of this company. The rule is the one
 * the issued request follows: a checklist row that applies asks for it; the
 * law's documents stay asked whatever the rows say; only rows that all say
 * "not needed" switch a document off; undecided rows keep the clerk's choice
 * (or the document's own default).
 */
export function effectiveDocFlag(
  doc: FlagDoc,
  rows: readonly ExternalChecklistRow[],
  tier: number,
  companyId: number,
  override: boolean | undefined,
): EffectiveFlag {
  const own = rows.filter((r) => r.key !== '' && r.key === doc.key && r.customId === undefined);
  const chosen = doc.locked ? true : (override ?? doc.requested);
  if (own.length === 0) return { requested: chosen, byChecklist: false };
  const choices = own.map((r) => checklistChoiceFor(r, tier, companyId));
  let requested = chosen;
  if (choices.some((c) => c === true)) requested = true;
  else if (choices.every((c) => c === false)) requested = false;
  if (doc.locked) requested = true;
  return { requested, byChecklist: true };
}

/** The requested flag of every requirement document as the issued request must carry it. */
export function issueDocFlags(
  company: { docs: readonly FlagDoc[]; tier: number; companyId: number },
  rows: readonly ExternalChecklistRow[],
  overrides: Readonly<Record<string, boolean>>,
): Record<string, boolean> {
  const flags: Record<string, boolean> = {};
  for (const d of company.docs) flags[d.key] = effectiveDocFlag(d, rows, company.tier, company.companyId, overrides[d.key]).requested;
  return flags;
}

export interface FlagCustomDoc {
  id: number | string;
  default_on: boolean;
}

/** Whether a custom document is asked of this company: its linked checklist rows decide, else the clerk's choice, else its default. */
export function effectiveCustomFlag(
  doc: FlagCustomDoc,
  rows: readonly ExternalChecklistRow[],
  tier: number,
  companyId: number,
  override: boolean | undefined,
): EffectiveFlag {
  const own = rows.filter((r) => r.customId === String(doc.id));
  const chosen = override ?? doc.default_on;
  if (own.length === 0) return { requested: chosen, byChecklist: false };
  const choices = own.map((r) => checklistChoiceFor(r, tier, companyId));
  if (choices.some((c) => c === true)) return { requested: true, byChecklist: true };
  if (choices.every((c) => c === false)) return { requested: false, byChecklist: true };
  return { requested: chosen, byChecklist: true };
}

/** Custom documents a checklist row names for some tier (its first-tier or later-tier mark is not "no"). */
export function checklistLinkedCustomIds(rows: readonly ExternalChecklistRow[]): Set<string> {
  const ids = new Set<string>();
  for (const r of rows) if (r.customId !== undefined && (r.first !== false || r.all !== false)) ids.add(r.customId);
  return ids;
}

const LEVEL_ORDER: readonly [RequirementLevel, string][] = [
  ['legal', '法定'],
  ['conditional', '該当時'],
  ['prime', '元請の指定'],
];

/** "法定{n}・該当時{n}・元請の指定{n}", levels without documents left out. */
export function levelCountsText(levels: readonly RequirementLevel[]): string {
  return LEVEL_ORDER.map(([level, label]) => {
    const n = levels.filter((l) => l === level).length;
    return n > 0 ? `${label}${n}` : '';
  })
    .filter((s) => s !== '')
    .join('・');
}

// Issuing.

/** The due date as typed, read as a date; a text that is not a date counts as none. */
export function dueDateValue(typed: string): string {
  const t = typed.trim();
  return t === '' ? '' : (normalizeDate(t) ?? '');
}

export interface IssueCompany {
  companyId: number;
  tier: number;
}

export interface IssueRefusal {
  text: string;
  /** The refusal is about the request letter's contents: step 3 opens. */
  openStep3: boolean;
}

export const ISSUE_NOTHING_MARKED = '依頼書を作る会社に印を付けてください';
export const ISSUE_NEEDS_SUBMIT_TO = '「3. 依頼書に載せる内容」の提出先を入力してください（施工体制台帳を作る工事では、下請へ知らせることが決まっています）。';
export const ISSUE_NEEDS_DUE_DATE = '「3. 依頼書に載せる内容」の提出期限を入力してください';
export const ISSUE_DUE_DATE_PAST = '「3. 依頼書に載せる内容」の提出期限が過ぎた日になっています。今日以降の日に直してください';
export const ISSUE_NONE_ELIGIBLE =
  '印を付けた会社は、いまは依頼書を作れません（一次の会社でなくなった・工事から外れた・受け取りだけを記録した会社です）。「4. 会社ごとの依頼・取込・不足の確認」で印を付け直してください';

/** The first reason not to issue, in the order the clerk should fix them; null when issuing may go on. */
export function issueRefusal(input: {
  chosenIds: readonly number[];
  ledgerRequired: boolean;
  submitTo: string;
  dueDate: string;
  today: string;
  eligibleIds: readonly number[];
}): IssueRefusal | null {
  if (input.chosenIds.length === 0) return { text: ISSUE_NOTHING_MARKED, openStep3: false };
  if (input.ledgerRequired && input.submitTo.trim() === '') return { text: ISSUE_NEEDS_SUBMIT_TO, openStep3: true };
  if (input.dueDate === '') return { text: ISSUE_NEEDS_DUE_DATE, openStep3: true };
  if (input.dueDate < input.today) return { text: ISSUE_DUE_DATE_PAST, openStep3: true };
  if (input.eligibleIds.length === 0) return { text: ISSUE_NONE_ELIGIBLE, openStep3: false };
  return null;
}

/** The chosen companies a kit can be issued for: first tier, still in the project, not a receipt. */
export function eligibleIssueIds(chosenIds: readonly number[], companies: readonly IssueCompany[], requests: ReadonlyMap<number, TabRequestRow>): number[] {
  const firstTier = new Set(companies.filter((c) => c.tier === 1).map((c) => c.companyId));
  return chosenIds.filter((id) => firstTier.has(id) && !isReceiptRecord(requests.get(id)));
}

export const REISSUE_TITLE = '依頼済みの会社の依頼書を作り直しますか';

/** The question before re-issuing: one "・{name}" line per company that was sent a request already. */
export function reissueQuestion(names: readonly string[]): UiText {
  return joinUi(
    [
      ui`次の会社には、すでに依頼書を作っています。`,
      ui``,
      ...names.map((n) => ui`・${n}`),
      ui``,
      ui`作り直すと、依頼の内容と提出期限が今の内容で置き換わり、受け取った内容と突き合わせ直します。新しい会社だけに出すときは「キャンセル」を押し、会社の印を付け直してください。`,
    ],
    '\n',
  );
}

// The result box.

/** The summary line of a company's result box. */
export function resultHeadline(row: TabRequestRow, check: StoredCheck | null): string {
  const receipt = isReceiptRecord(row);
  if (row.status === 'complete') return receipt ? '受領内容の確認が完了しています' : '依頼した内容はそろっています';
  if (check) {
    // The three parts add up to the request's one count.
    const plain = check.issues.filter((f) => f.kind !== 'review').length;
    return `不足・照合 ${plain} 件／要確認 ${check.issues.length - plain} 件／まだ受け取っていない書類 ${check.paperPending.length} 件`;
  }
  return receipt ? '依頼なしで受領。受領内容を確認してください' : '返送を待っています（届いたら「5.」で取り込みます）';
}

/** "依頼番号 {id}／提出期限 {due}" (or "依頼なしで受領"), plus the last import time. */
export function resultIdLine(row: TabRequestRow & { due_date?: string | null; received_at?: string | null }): string {
  const head = isReceiptRecord(row) ? '依頼なしで受領' : `依頼番号 ${text(row.request_id)}／提出期限 ${text(row.due_date).trim() || '—'}`;
  const received = text(row.received_at).trim();
  return received !== '' ? `${head}／最後に取り込んだ日時 ${received.slice(0, 16)}` : head;
}

/** The non-review issues as "・{document}｜{target}：{item}". */
export function issueLines(check: StoredCheck): string[] {
  return check.issues.filter((f) => f.kind !== 'review').map((f) => `・${f.docTitle || f.doc}｜${f.target}：${f.item}`);
}

const ITEM_STATUSES: readonly ItemWithState['status'][] = ['pending', 'received', 'rejected', 'waived'];

/**
 * The stored check's items as the items table reads them. The check is text
 * from the database: an item without a key is dropped, missing texts read as
 * empty and an unknown status as pending, so a damaged record shows its rows
 * instead of breaking the page.
 */
export function checkItems(check: StoredCheck): ItemWithState[] {
  const out: ItemWithState[] = [];
  for (const i of check.items) {
    const key = text(i.key);
    if (key === '') continue;
    const status = ITEM_STATUSES.find((s) => s === i.status) ?? 'pending';
    const item: ItemWithState = {
      key,
      docKey: text(i.docKey),
      docTitle: text(i.docTitle),
      target: text(i.target),
      title: text(i.title),
      detail: text(i.detail),
      expiry: text(i.expiry),
      status,
      note: text(i.note),
      expiryDate: text(i.expiryDate),
      receivedAt: text(i.receivedAt),
      fileCount: typeof i.fileCount === 'number' && Number.isFinite(i.fileCount) ? i.fileCount : 0,
    };
    if (typeof i.subject === 'string') item.subject = i.subject;
    if (i.placeholder === true) item.placeholder = true;
    if (typeof i.caution === 'string') item.caution = i.caution;
    if (i.subjectChanged === true) item.subjectChanged = true;
    out.push(item);
  }
  return out;
}

/** Items not yet settled (pending or rejected). */
export function openItemCount(check: StoredCheck): number {
  return check.items.filter((i) => i.status === 'pending' || i.status === 'rejected').length;
}
