// Checks of what a company returned for a request: every requested document
// against the returned data, the notices the prime should look into, and the
// request items still to be received on paper. Pure: "today" is an argument
// and dates travel as "YYYY-MM-DD" texts.
import { BRING_IN_QUESTIONS } from '../data/bring_in_questions';
import { isYearPassed, normalizeDate, parseLocalDate, isRealDate } from '../data/dates';
import { SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import { expiryFields, isUnlimitedCoverage } from '../data/site_records';
import {
  healthCheckDocKey,
  itemLabel,
  openItems,
  reconcileItemStates,
  requestItemsFor,
  type ItemWithState,
  type ItemsRequest,
  type RequestDocEntry,
  type StoredItemState,
} from './request_items';
import { SOCIAL_INSURANCE_GUIDELINE_TITLE } from './required_docs';
import { parseWorkCodes, workRequirementHolders } from './work_matching';
import { NO_WORKS, REQUIREMENT_KIND_LABELS } from './work_qualifications';
import { isSpecifiedSkilled1, personName } from './worker_rules';

// --- field-label tables -------------------------------------------------------

interface FieldLabel {
  key: string;
  label: string;
}

export const LEDGER_COMPANY_FIELD_LABELS: readonly FieldLabel[] = [
  { key: 'representative', label: '代表者の氏名' },
  { key: 'address', label: '本店の住所' },
  { key: 'health_insurance_status', label: '健康保険の加入状況' },
  { key: 'pension_status', label: '厚生年金の加入状況' },
  { key: 'emp_insurance_status', label: '雇用保険の加入状況' },
];

export const LICENSE_FIELD_LABELS: readonly FieldLabel[] = [
  { key: 'license_type', label: '許可区分（一般／特定）' },
  { key: 'license_trades', label: '許可業種' },
];

export const ASSIGNMENT_FIELD_LABELS: readonly FieldLabel[] = [
  { key: 'work_content', label: '請け負った工事の内容' },
  { key: 'work_start_date', label: '工期（開始）' },
  { key: 'work_end_date', label: '工期（終了）' },
  { key: 'contract_date', label: '契約日' },
];

export const ENGINEER_FIELD_LABELS: readonly FieldLabel[] = [
  { key: 'chief_engineer', label: '主任技術者の氏名' },
  { key: 'chief_engineer_qual', label: '主任技術者の資格' },
  { key: 'engineer_exclusive', label: '主任技術者が専任か否か' },
  { key: 'specific_specialty_work', label: '特定専門工事の該当' },
];

export const FOREIGN_STATUS_FIELD: FieldLabel = { key: 'foreign_worker_status', label: '1号特定技能外国人・技能実習生の従事の有無' };

export const ROSTER_FIELD_LABELS: readonly FieldLabel[] = [
  { key: 'birth_date', label: '生年月日' },
  { key: 'occupation', label: '職種' },
  { key: 'health_insurance_type', label: '健康保険の種類' },
  { key: 'pension_type', label: '年金の種類' },
];

export const HEALTH_CHECK_FIELD: FieldLabel = { key: 'health_check_date', label: '健康診断日' };

export const FOREIGN_FIELD_LABELS: readonly FieldLabel[] = [
  { key: 'nationality', label: '国籍' },
  { key: 'work_category', label: '業務区分' },
  { key: 'residence_expiry', label: '在留期間満了日' },
  { key: 'ccus_checked_date', label: 'CCUS登録情報の確認日' },
  { key: 'plan_period', label: '受入計画の計画期間' },
  { key: 'plan_manager', label: '受入計画の責任者' },
];

export const MACHINE_FIELD_LABELS: readonly FieldLabel[] = [
  { key: 'inspection_date', label: '点検日' },
  { key: 'operator', label: '運転者' },
  { key: 'qualification_name', label: '運転者の資格' },
  { key: 'use_period', label: '使用期間' },
];

interface InsuranceGroup {
  group: string;
  /** The field whose "未加入" answers the whole group. */
  insurerKey: string;
  expiryKey: string;
  fields: readonly FieldLabel[];
}

export const OPTIONAL_INSURANCE_FIELDS: readonly InsuranceGroup[] = [
  {
    group: '労災上乗せ保険',
    insurerKey: 'extra_insurance_company',
    expiryKey: 'extra_insurance_expiry',
    fields: [
      { key: 'extra_insurance_company', label: '労災上乗せ保険の保険会社（加入していなければ「未加入」）' },
      { key: 'extra_insurance_number', label: '労災上乗せ保険の証券番号' },
      { key: 'extra_insurance_expiry', label: '労災上乗せ保険の満了日' },
    ],
  },
  {
    group: '請負業者賠償責任保険',
    insurerKey: 'liability_insurance_company',
    expiryKey: 'liability_insurance_expiry',
    fields: [
      { key: 'liability_insurance_company', label: '賠償責任保険の保険会社（加入していなければ「未加入」）' },
      { key: 'liability_insurance_number', label: '賠償責任保険の証券番号' },
      { key: 'liability_insurance_expiry', label: '賠償責任保険の満了日' },
    ],
  },
];

/** The six optional-insurance fields in one flat list. */
export const DOC_FIELD_CHECKS: readonly FieldLabel[] = OPTIONAL_INSURANCE_FIELDS.flatMap((g) => g.fields);

// --- dates ----------------------------------------------------------------------

const WRITTEN_DATE = /(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})/gu;

/**
 * The last date written in a text (a period "2024年4月1日〜2027年3月31日"
 * gives its end) as "YYYY-MM-DD"; empty text when none is written with a
 * four-digit western year or the last one is no real calendar date.
 */
export function lastDateIn(text: unknown): string {
  const s = textOf(text)
    .normalize('NFKC')
    .replace(/[０-９]/gu, (c) => String.fromCharCode(c.charCodeAt(0) - 0xff10 + 0x30));
  let last: RegExpExecArray | null = null;
  for (const m of s.matchAll(WRITTEN_DATE)) last = m;
  if (!last) return '';
  const [y, m, d] = [Number(last[1]), Number(last[2]), Number(last[3])];
  if (!isRealDate(y, m, d)) return '';
  return `${String(y).padStart(4, '0')}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
}

type ReadDate = { kind: 'blank' } | { kind: 'invalid'; text: string } | { kind: 'date'; date: string };

function readDate(value: unknown): ReadDate {
  const raw = textOf(value).trim();
  if (raw === '') return { kind: 'blank' };
  const date = normalizeDate(raw);
  if (!date) return { kind: 'invalid', text: raw };
  return { kind: 'date', date };
}

function unreadable(label: string, raw: string): string {
  return `${label}（「${raw}」を日付として読めません。年月日で）`;
}

// --- input ----------------------------------------------------------------------

type Row = Record<string, unknown>;

function textOf(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'boolean') return String(value);
  return '';
}

function trimmed(value: unknown): string {
  return textOf(value).trim();
}

function isRow(value: unknown): value is Row {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function rows(value: unknown): Row[] {
  return Array.isArray(value) ? value.filter(isRow) : [];
}

export interface IntakeWorker {
  worker: Row;
  qualifications: Row[];
  foreign: Row | null;
}

/** What one company returned, whatever file it came in. */
export interface IntakeData {
  company: Row;
  assignment: Row | null;
  workers: IntakeWorker[];
  machines: Row[];
  siteRecords: Record<SiteRecordKind, Row[]>;
  answers: Row;
}

/** The parts of a request the checks read. */
export interface CheckRequest extends ItemsRequest {
  exclusive_required?: unknown;
  target?: { company_name?: string; work_end_date?: string } | null;
}

/** Any value as intake data: what is missing or of the wrong type counts as empty. */
export function readIntake(value: unknown): IntakeData {
  const v = isRow(value) ? value : {};
  const site = isRow(v.siteRecords) ? v.siteRecords : {};
  return {
    company: isRow(v.company) ? v.company : {},
    assignment: isRow(v.assignment) ? v.assignment : null,
    workers: (Array.isArray(v.workers) ? v.workers : []).filter(isRow).map((w) => ({
      worker: isRow(w.worker) ? w.worker : {},
      qualifications: rows(w.qualifications),
      foreign: isRow(w.foreign) ? w.foreign : null,
    })),
    machines: rows(v.machines),
    siteRecords: { vehicles: rows(site.vehicles), chemicals: rows(site.chemicals), fire_permits: rows(site.fire_permits) },
    answers: isRow(v.answers) ? v.answers : {},
  };
}

// --- result ---------------------------------------------------------------------

export interface ReturnIssue {
  doc: string;
  docTitle: string;
  target: string;
  item: string;
}

export interface PaperPending {
  key: string;
  title: string;
  condition: string;
  itemKey: string;
}

export interface CheckResult {
  complete: boolean;
  issues: ReturnIssue[];
  notices: string[];
  paperPending: PaperPending[];
  items: ItemWithState[];
  resubPlanned: string;
  machineryPlanned: string;
  specifiedSkilledCount: number;
}

const CHEMICAL_CHIEF_CATEGORY = /有機溶剤|特定化学物質/u;

/**
 * The issues, notices and pending papers of one company's return. Only the
 * documents the request asks for give issues; `complete` stays true while
 * notices stand, since they are for the prime to look into.
 */
export function documentIssues(
  request: CheckRequest,
  intakeInput: unknown,
  legacyReceivedKeys: readonly string[] = [],
  today: string,
  storedStates: readonly StoredItemState[] = [],
): CheckResult {
  const intake = readIntake(intakeInput);
  const docs: RequestDocEntry[] = (Array.isArray(request?.docs) ? (request.docs as unknown[]) : []).filter(isRow).map((d) => ({
    ...d,
    key: textOf(d.key),
    requested: d.requested === true,
    title: textOf(d.title),
    condition: textOf(d.condition),
    copies: textOf(d.copies),
  }));
  const requestedDocs = new Map<string, string>();
  for (const d of docs) if (d.requested === true && !requestedDocs.has(textOf(d.key))) requestedDocs.set(textOf(d.key), textOf(d.title));
  const requested = (key: string) => requestedDocs.has(key);
  const todayDate = parseLocalDate(today) ?? new Date();
  const todayIso = normalizeDate(today) || '';
  const company = trimmed(intake.company.company_name) || trimmed(request?.target?.company_name);
  const licensed = trimmed(intake.company.license_number) !== '';
  const assignment = intake.assignment;
  const workEnd = normalizeDate(trimmed(assignment?.work_end_date) || trimmed(request?.target?.work_end_date)) || '';
  const issues: ReturnIssue[] = [];
  const notices: string[] = [];
  const issue = (doc: string, target: string, item: string) => {
    if (!requested(doc)) return;
    issues.push({ doc, docTitle: requestedDocs.get(doc) ?? '', target, item });
  };
  const notice = (text: string) => {
    if (!notices.includes(text)) notices.push(text);
  };
  const before = (date: string, limit: string) => limit !== '' && date < limit;
  const workerName = (w: IntakeWorker) => personName({ last_name: trimmed(w.worker.last_name), first_name: trimmed(w.worker.first_name) });

  // 1. The company's own ledger entries.
  if (requested('ledger_company')) {
    for (const f of LEDGER_COMPANY_FIELD_LABELS) if (trimmed(intake.company[f.key]) === '') issue('ledger_company', company, f.label);
    if (licensed) for (const f of LICENSE_FIELD_LABELS) if (trimmed(intake.company[f.key]) === '') issue('ledger_company', company, f.label);
    const unenrolled = (
      [
        ['健康保険', 'health_insurance_status'],
        ['厚生年金', 'pension_status'],
        ['雇用保険', 'emp_insurance_status'],
      ] as const
    )
      .filter(([, key]) => trimmed(intake.company[key]) === '未加入')
      .map(([name]) => name);
    if (unenrolled.length > 0) {
      notice(`${company}：${unenrolled.join('・')}が「未加入」です。加入が必要な場合は加入の指導の対象です（${SOCIAL_INSURANCE_GUIDELINE_TITLE}）。`);
    }
  }

  // 2. The company's place in this project.
  if (requested('ledger_assignment')) {
    const doc = 'ledger_assignment';
    if (!assignment) issue(doc, company, 'この工事での体制（工事内容・工期・契約日など）');
    else {
      for (const f of ASSIGNMENT_FIELD_LABELS) if (trimmed(assignment[f.key]) === '') issue(doc, company, f.label);
      if (licensed) for (const f of ENGINEER_FIELD_LABELS) if (trimmed(assignment[f.key]) === '') issue(doc, company, f.label);
      const exclusive = trimmed(assignment.engineer_exclusive);
      if (exclusive !== '' && exclusive !== '専任' && request?.exclusive_required === 'yes') {
        issue(doc, company, '主任技術者の専任（請負金額が基準以上のため原則として専任が必要）');
      }
      if (trimmed(assignment.site_agent_name) !== '' && trimmed(assignment.site_agent_authority) === '')
        issue(doc, company, '現場代理人の権限及び意見申出方法');
      if (trimmed(assignment.specialist_engineer) !== '') {
        if (trimmed(assignment.specialist_engineer_qual) === '') issue(doc, company, '専門技術者の資格');
        if (trimmed(assignment.specialist_work) === '') issue(doc, company, '専門技術者の担当工事');
      }
      if (trimmed(assignment[FOREIGN_STATUS_FIELD.key]) === '') issue(doc, company, FOREIGN_STATUS_FIELD.label);
    }
  }

  // 3. Roster and health checks.
  const healthDoc = healthCheckDocKey(docs);
  if (requested('worker_roster') && intake.workers.length === 0) issue('worker_roster', company, '作業員（1名以上）');
  for (const w of intake.workers) {
    const name = workerName(w);
    if (requested('worker_roster')) {
      for (const f of ROSTER_FIELD_LABELS) if (trimmed(w.worker[f.key]) === '') issue('worker_roster', name, f.label);
    }
    if (!healthDoc) continue;
    const check = readDate(w.worker[HEALTH_CHECK_FIELD.key]);
    if (check.kind === 'blank') issue(healthDoc, name, HEALTH_CHECK_FIELD.label);
    else if (check.kind === 'invalid') issue(healthDoc, name, unreadable(HEALTH_CHECK_FIELD.label, check.text));
    else if (isYearPassed(check.date, todayDate)) {
      notice(`${name}：健康診断の受診日（${check.date}）から1年を過ぎています。直近の受診日か、受診の予定を確かめてください。`);
    }
  }

  // 4. Specified skilled workers (i).
  if (requested('foreign_entry')) {
    for (const w of intake.workers) {
      if (!w.foreign || !isSpecifiedSkilled1(trimmed(w.foreign.residence_status))) continue;
      const name = workerName(w);
      const written = trimmed(w.foreign.residence_expiry);
      for (const f of FOREIGN_FIELD_LABELS) {
        if (f.key === 'residence_expiry') continue;
        if (trimmed(w.foreign[f.key]) === '') issue('foreign_entry', name, f.label);
      }
      const expiryLabel = FOREIGN_FIELD_LABELS.find((f) => f.key === 'residence_expiry')!.label;
      const read: ReadDate =
        written !== ''
          ? readDate(written)
          : lastDateIn(w.foreign.residence_period) !== ''
            ? { kind: 'date', date: lastDateIn(w.foreign.residence_period) }
            : { kind: 'blank' };
      if (read.kind === 'blank') issue('foreign_entry', name, expiryLabel);
      else if (read.kind === 'invalid') issue('foreign_entry', name, unreadable(expiryLabel, read.text));
      else {
        if (before(read.date, todayIso)) notice(`${name}：在留期間満了日（${read.date}）を過ぎています。更新後の在留カードで確かめてください。`);
        if (before(read.date, workEnd)) {
          notice(
            `${name}：在留期間満了日（${read.date}）が、この工事の工期の終了日（${workEnd}）より前です。現場入場の期間が在留期間内に収まるか確認してください。`,
          );
        }
      }
    }
    if (trimmed(assignment?.foreign_worker_status) === '有' && !intake.workers.some((w) => w.foreign !== null)) {
      issue('foreign_entry', company, '外国人の情報（従事「有」ですが、1号特定技能外国人・技能実習生の情報がありません）');
    }
  }

  // 5. Optional insurances.
  if (requested('optional_insurance')) {
    for (const g of OPTIONAL_INSURANCE_FIELDS) {
      if (trimmed(intake.company[g.insurerKey]) === '未加入') {
        notice(`${company}：${g.group}は「未加入」です。現場の基準（加入を求めるか）を確かめてください。`);
        continue;
      }
      for (const f of g.fields) if (trimmed(intake.company[f.key]) === '') issue('optional_insurance', company, f.label);
      const expiryLabel = g.fields.find((f) => f.key === g.expiryKey)!.label;
      const read = readDate(intake.company[g.expiryKey]);
      if (read.kind === 'invalid') issue('optional_insurance', company, unreadable(expiryLabel, read.text));
      else if (read.kind === 'date') {
        if (before(read.date, todayIso)) issue('optional_insurance', company, `${g.group}の保険期間が切れています（${read.date}）。更新後の内容`);
        if (before(read.date, workEnd)) {
          notice(
            `${company}：${g.group}の満了日（${read.date}）が、この工事の工期の終了日（${workEnd}）より前です。更新したら、更新後の証券の写しを出し直してもらってください。`,
          );
        }
      }
    }
  }

  // 6. Qualifications the planned works need.
  if (requested('work_quals')) {
    const codes = parseWorkCodes(textOf(intake.answers.planned_works));
    if (codes.length === 0) issue('work_quals', company, 'この工事で行う作業（該当しなければ「該当する作業なし」）');
    else if (!(codes.length === 1 && codes[0] === NO_WORKS)) {
      const people = intake.workers.map((w) => ({
        name: workerName(w),
        qualifications: w.qualifications.map((q) => trimmed(q.qualification_name)).filter((q) => q !== ''),
      }));
      for (const r of workRequirementHolders(codes, people)) {
        if (r.holders.length > 0) continue;
        issue(
          'work_quals',
          company,
          `${REQUIREMENT_KIND_LABELS[r.requirement.kind]}「${r.requirement.name}」を持つ方（${r.work.label}）。名簿と資格の欄に記入してください`,
        );
      }
    }
  }

  // 7. Expired or unreadable qualification expiries.
  if (requested('worker_qual_copies') || requested('work_quals')) {
    for (const w of intake.workers) {
      const name = workerName(w);
      for (const q of w.qualifications) {
        const qual = trimmed(q.qualification_name) || '資格';
        const read = readDate(q.expiry_date);
        if (read.kind === 'invalid') notice(`${name}：${qual}の有効期限「${read.text}」を日付として読めません。資格証の写しで確かめてください。`);
        else if (read.kind === 'date' && before(read.date, todayIso)) {
          notice(`${name}：${qual}の有効期限が切れています（${read.date}）。更新後の資格証の写しを求めてください。`);
        }
      }
    }
  }

  // 8. Machinery brought in.
  if (requested('machinery')) {
    const planned = trimmed(intake.answers.machinery_planned);
    if (planned === '') issue('machinery', company, '機械の持込予定（あり／なし）');
    else if (planned === 'あり') {
      if (intake.machines.length === 0) issue('machinery', company, '持込機械（1台以上）');
      for (const m of intake.machines) {
        const name = trimmed(m.machine_name) || '（名称なし）';
        for (const f of MACHINE_FIELD_LABELS) if (trimmed(m[f.key]) === '') issue('machinery', name, f.label);
      }
    }
  }

  // 9. Vehicles, chemicals and fire use.
  for (const q of BRING_IN_QUESTIONS) {
    if (!requested(q.docKey)) continue;
    const answer = trimmed(intake.answers[q.answerKey]);
    if (answer === '') {
      issue(q.docKey, company, `${q.question}（あり／なし）`);
      continue;
    }
    if (answer !== 'あり') continue;
    const def = SITE_RECORD_KINDS[q.kind];
    const records = intake.siteRecords[q.kind];
    if (records.length === 0) issue(q.docKey, company, `${def.title}（1件以上）`);
    for (const r of records) {
      const name = trimmed(r[def.nameKey]) || '（名称なし）';
      for (const f of q.requiredFields) if (trimmed(r[f.key]) === '') issue(q.docKey, name, f.label);
      for (const f of expiryFields(q.kind)) {
        const read = readDate(r[f.key]);
        const expiryLabel = f.expiryLabel ?? f.label;
        if (read.kind === 'invalid') issue(q.docKey, name, unreadable(f.label, read.text));
        else if (read.kind === 'date') {
          if (before(read.date, todayIso)) issue(q.docKey, name, `${expiryLabel}が切れています（${read.date}）。更新後の内容`);
          if (before(read.date, workEnd)) {
            notice(
              `${name}：${expiryLabel}の満了日（${read.date}）が、この工事の工期の終了日（${workEnd}）より前です。更新したら、更新後の内容と写しを出し直してもらってください。`,
            );
          }
        }
      }
      if (q.kind === 'vehicles') {
        for (const [key, coverage] of [
          ['bodily_coverage', '対人賠償'],
          ['property_coverage', '対物賠償'],
        ] as const) {
          const value = trimmed(r[key]);
          if (value !== '' && !isUnlimitedCoverage(value))
            notice(`${name}：${coverage}が「${value}」です（無制限ではありません）。現場の基準を満たすか確かめてください。`);
        }
      }
      if (q.kind === 'chemicals') {
        if (CHEMICAL_CHIEF_CATEGORY.test(trimmed(r.category)) && trimmed(r.work_chief) === '') {
          issue(q.docKey, name, '作業主任者（有機溶剤・特定化学物質を扱う作業では選任が必要）');
        }
        if (trimmed(r.sds) === 'なし') notice(`${name}：SDS（安全データシート）が「なし」です。販売元から交付を受け、現場に備えてもらってください。`);
      }
    }
  }

  // 10. Re-subcontracting.
  const resubDoc = requested('resub_notice') ? 'resub_notice' : requested('resub_contract_copy') ? 'resub_contract_copy' : null;
  if (resubDoc) {
    const planned = trimmed(intake.answers.resub_planned);
    if (planned === '') issue(resubDoc, company, '再下請の予定（あり／なし）');
    else if (planned === 'あり' && trimmed(intake.answers.resub_companies) === '') issue(resubDoc, company, '再下請先の会社名');
  }

  // 11. The request items and the papers still to come.
  const customDocs = rows(request?.custom_docs).map((c) => ({
    ...c,
    id: textOf(c.id),
    title: textOf(c.title),
    what: textOf(c.what),
    target: textOf(c.target),
  }));
  const itemsRequest: ItemsRequest = { ...request, docs, custom_docs: customDocs };
  const items = reconcileItemStates(requestItemsFor(itemsRequest, intake), Array.isArray(storedStates) ? storedStates : [], legacyReceivedKeys ?? []);
  const paperPending = openItems(items).map((i) => ({ key: i.docKey, title: itemLabel(i), condition: '', itemKey: i.key }));

  return {
    complete: issues.length === 0 && paperPending.length === 0,
    issues,
    notices,
    paperPending,
    items,
    resubPlanned: textOf(intake.answers.resub_planned),
    machineryPlanned: textOf(intake.answers.machinery_planned),
    specifiedSkilledCount: intake.workers.filter((w) => w.foreign && isSpecifiedSkilled1(trimmed(w.foreign.residence_status))).length,
  };
}
