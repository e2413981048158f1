// The check run before a worker is put on a project: retirement, age, the
// yearly health check, qualification expiry and social insurance. Findings at
// level "error" stop a silent assignment; the structure tab then asks first.
import { getDb } from '../data/connection';
import { normalizeDate, oneYearAfter, parseLocalDate, todayIso } from '../data/dates';
import type { QualificationRecord, WorkerRow } from '../data/records';
import { retirementStatus } from '../data/retirement';
import { ageAt, ageRestrictionFor, socialInsuranceIssues } from './worker_rules';

export type EntryLevel = 'error' | 'warning' | 'info';

export interface EntryFinding {
  level: EntryLevel;
  category: string;
  message: string;
}

export interface WorkerEntryResult {
  workerId: number;
  workerName: string;
  passed: boolean;
  warnings: EntryFinding[];
}

const DAY_MS = 24 * 60 * 60 * 1000;

type EntryWorker = Pick<
  WorkerRow,
  | 'id'
  | 'last_name'
  | 'first_name'
  | 'birth_date'
  | 'health_check_date'
  | 'retired_at'
  | 'employment_insurance'
  | 'health_insurance_type'
  | 'pension_type'
  | 'insurance_exempt_reason'
>;
type EntryQualification = Pick<QualificationRecord, 'qualification_name' | 'expiry_date'>;

function ageFindings(worker: EntryWorker, today: Date): EntryFinding[] {
  const birth = String(worker.birth_date ?? '').trim();
  if (birth === '') {
    return [{ level: 'warning', category: '年齢', message: '生年月日が未登録のため、年少者・高年齢者の確認ができません。作業員の編集で入れてください。' }];
  }
  if (parseLocalDate(birth) === null) {
    return [
      {
        level: 'warning',
        category: '年齢',
        message: `生年月日「${birth}」を日付として読めないため、年少者・高年齢者の確認ができません。作業員の編集で入れ直してください。`,
      },
    ];
  }
  const finding = ageRestrictionFor(worker.id, '', birth, today);
  if (finding === null) return [];
  const age = ageAt(birth, today);
  switch (finding.category) {
    case 'minor':
      return [{ level: 'error', category: '年齢', message: `年少者（${age}歳）: 危険有害業務への就労禁止（労基法 第62・63条）` }];
    case 'late_elderly':
      return [{ level: 'warning', category: '年齢', message: `後期高齢者（${age}歳）: 健康診断必須・作業制限の確認が必要` }];
    case 'elderly':
      return [{ level: 'warning', category: '年齢', message: `高年齢者（${age}歳）: 健康状態の確認推奨` }];
  }
}

function healthFindings(worker: EntryWorker, today: Date): EntryFinding[] {
  const date = String(worker.health_check_date ?? '').trim();
  const category = '健康診断';
  if (date === '') return [{ level: 'warning', category, message: '健康診断日が未登録です。入場前に受診が必要です。' }];
  const after = oneYearAfter(date);
  if (after === null) return [{ level: 'warning', category, message: `健康診断日「${date}」を日付として読めません。作業員の編集で入れ直してください。` }];
  if (today.getTime() < after.getTime()) return [];
  const days = Math.floor((today.getTime() - after.getTime()) / DAY_MS);
  return [
    {
      level: 'error',
      category,
      message:
        days <= 0
          ? '健康診断の有効期限切れ（本日で受診から1年）。再受診が必要です。'
          : `健康診断の有効期限切れ（受診から1年超・${days}日超過）。再受診が必要です。`,
    },
  ];
}

function qualificationFindings(qualifications: readonly EntryQualification[], today: Date): EntryFinding[] {
  const out: EntryFinding[] = [];
  const category = '資格';
  for (const q of qualifications) {
    const expiry = String(q.expiry_date ?? '').trim();
    if (expiry === '') continue;
    const name = String(q.qualification_name ?? '').trim();
    const iso = normalizeDate(expiry);
    if (iso === null) {
      out.push({ level: 'warning', category, message: `「${name}」の有効期限「${expiry}」を日付として読めません。資格の画面で入れ直してください。` });
      continue;
    }
    const days = Math.round((parseLocalDate(iso)!.getTime() - today.getTime()) / DAY_MS);
    if (days < 0) out.push({ level: 'error', category, message: `「${name}」が期限切れ（${expiry}）。更新が必要です。` });
    else if (days === 0) out.push({ level: 'warning', category, message: `「${name}」の有効期限は本日までです（${expiry}）` });
    else if (days <= 30) out.push({ level: 'warning', category, message: `「${name}」の期限まで残り${days}日（${expiry}）` });
  }
  return out;
}

/** The findings of a worker row on `today` ("YYYY-MM-DD"), in the order the check reports them. */
export function workerEntryFindings(worker: EntryWorker, qualifications: readonly EntryQualification[], today: string): EntryFinding[] {
  const day = parseLocalDate(today);
  if (day === null) throw new Error(`今日の日付を読めません: ${today}`);
  const out: EntryFinding[] = [];
  const status = retirementStatus(worker, today);
  const retiredAt = String(worker.retired_at ?? '').trim();
  if (status === 'retired') {
    out.push({ level: 'warning', category: '在籍', message: `退職日（${retiredAt}）が入っている作業員です。この工事に残すか外すかを確認してください。` });
  } else if (status === 'scheduled') {
    out.push({ level: 'info', category: '在籍', message: `退職予定日（${retiredAt}）が入っています（その日の前日までは在籍として扱います）。` });
  }
  out.push(...ageFindings(worker, day));
  out.push(...healthFindings(worker, day));
  out.push(...qualificationFindings(qualifications, day));
  for (const issue of socialInsuranceIssues(worker, today)) out.push({ level: 'warning', category: '社会保険', message: issue.message });
  return out;
}

export function workerDisplayName(worker: Pick<WorkerRow, 'last_name' | 'first_name'>): string {
  return [worker.last_name, worker.first_name]
    .map((p) => String(p ?? '').trim())
    .filter((p) => p !== '')
    .join(' ');
}

/** Reads the worker and its qualifications and checks them; a missing worker is its own error finding. */
export async function checkWorkerEntry(workerId: number, today: string = todayIso()): Promise<WorkerEntryResult> {
  const db = await getDb();
  const rows = await db.select<EntryWorker>('SELECT * FROM workers WHERE id = $1', [workerId]);
  const worker = rows[0];
  if (!worker) {
    return { workerId, workerName: '不明', passed: false, warnings: [{ level: 'error', category: 'データ', message: '作業員が見つかりません' }] };
  }
  const qualifications = await db.select<EntryQualification>('SELECT qualification_name, expiry_date FROM qualifications WHERE worker_id = $1 ORDER BY id', [
    workerId,
  ]);
  const warnings = workerEntryFindings(worker, qualifications, today);
  return { workerId, workerName: workerDisplayName(worker), passed: !warnings.some((f) => f.level === 'error'), warnings };
}
