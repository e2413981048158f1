/**
 * Age and social-insurance rules for workers entering a site, and the small
 * identity functions by which requests, returns and received copies compare
 * people.
 */
import { parseLocalDate } from '../data/dates';
import { isRetired } from '../data/retirement';

export type AgeCategory = 'minor' | 'elderly' | 'late_elderly' | 'normal';
type AgeWarningLevel = 'prohibited' | 'caution' | 'check_required';

export interface AgeFinding {
  worker_id: number;
  worker_name: string;
  age: number;
  category: Exclude<AgeCategory, 'normal'>;
  warning_level: AgeWarningLevel;
  restrictions: string[];
}

/** Whole years on the given day; NaN when the birth date cannot be read. */
export function ageAt(birthDate: string | null | undefined, date: Date = new Date()): number {
  const birth = parseLocalDate(birthDate);
  if (!birth) return NaN;
  let age = date.getFullYear() - birth.getFullYear();
  const beforeBirthday = date.getMonth() < birth.getMonth() || (date.getMonth() === birth.getMonth() && date.getDate() < birth.getDate());
  if (beforeBirthday) age -= 1;
  return age;
}

export function ageCategory(age: number): AgeCategory {
  if (Number.isNaN(age)) return 'normal';
  if (age >= 75) return 'late_elderly';
  if (age >= 65) return 'elderly';
  if (age < 18) return 'minor';
  return 'normal';
}

export const AGE_RESTRICTIONS: Readonly<Record<Exclude<AgeCategory, 'normal'>, { warning_level: AgeWarningLevel; restrictions: readonly string[] }>> = {
  minor: {
    warning_level: 'prohibited',
    restrictions: [
      '足場の組立・解体作業の禁止（労基法第62条）',
      'クレーン運転・玉掛作業の禁止',
      '重量物運搬（継続15kg以上・断続25kg以上）の制限',
      '高さ5m以上の危険な場所での作業禁止',
      '有害物質を取り扱う作業の禁止',
      '深夜業（22時〜5時）の禁止（労基法第61条）',
      '坑内労働の禁止（労基法第63条）',
    ],
  },
  elderly: {
    warning_level: 'caution',
    restrictions: ['高年齢者配慮対象（高年齢者雇用安定法）', '直近の健康診断結果を確認してください', '作業内容に応じた安全配慮措置が必要です'],
  },
  late_elderly: {
    warning_level: 'check_required',
    restrictions: [
      '後期高齢者配慮対象（高年齢者雇用安定法＋労働安全衛生法）',
      '健康診断結果に基づく就業制限を確認してください',
      '直近の健康診断取得が必須です',
      '高所作業・重量物運搬は健康状態を確認の上判断してください',
    ],
  },
};

/** The age finding of a worker on `today`, or null when the worker needs no care for age. */
export function ageRestrictionFor(workerId: number, workerName: string, birthDate: string | null | undefined, today: Date = new Date()): AgeFinding | null {
  const age = ageAt(birthDate, today);
  const category = ageCategory(age);
  if (category === 'normal') return null;
  const rule = AGE_RESTRICTIONS[category];
  return {
    worker_id: workerId,
    worker_name: workerName,
    age,
    category,
    warning_level: rule.warning_level,
    restrictions: [...rule.restrictions],
  };
}

export function ageCategoryLabel(category: AgeCategory): string {
  switch (category) {
    case 'minor':
      return '年少者';
    case 'elderly':
      return '高年齢者';
    case 'late_elderly':
      return '後期高齢者';
    default:
      return '';
  }
}

/** Badge colours: red where work is restricted or must be checked, yellow for care. */
export function ageCategoryClass(category: AgeCategory): string {
  switch (category) {
    case 'minor':
    case 'late_elderly':
      return 'bg-red-100 text-red-800';
    case 'elderly':
      return 'bg-yellow-100 text-yellow-800';
    default:
      return 'bg-green-100 text-green-800';
  }
}

// ---------------------------------------------------------------------------
// Social insurance

export type InsuranceIssueCode = 'employment-none' | 'health-missing' | 'pension-missing' | 'exempt-reason';

export interface InsuranceFinding {
  code: InsuranceIssueCode;
  message: string;
}

export const INSURANCE_ISSUE_LABELS: Readonly<Record<InsuranceIssueCode, string>> = {
  'employment-none': '雇用保険なし・理由が未記入',
  'health-missing': '健康保険の種類が未記入',
  'pension-missing': '年金の種類が未記入',
  'exempt-reason': '適用除外の理由が未記入',
};

/** Reasons offered for not being insured, in the order the worker form shows them. */
export const EMPLOYMENT_CATEGORIES = ['役員', '事業主・一人親方', '短時間・日雇いなど', 'その他'] as const;
export const EMPLOYMENT_CATEGORY_UNSET_LABEL = '未記入（確認してください）';

export interface InsuranceWorker {
  employment_insurance?: number | string | null;
  health_insurance_type?: string | null;
  pension_type?: string | null;
  insurance_exempt_reason?: string | null;
  retired_at?: string | null;
}

/** 1 yes, 0 no, null not set; stored rows and imported values may carry the digit as text. */
function employmentFlag(value: unknown): 0 | 1 | null {
  if (value === null || value === undefined) return null;
  const text = String(value).trim();
  if (text === '1') return 1;
  if (text === '0') return 0;
  return null;
}

function isBlank(value: unknown): boolean {
  return value === null || value === undefined || String(value).trim() === '';
}

export function socialInsuranceIssues(worker: InsuranceWorker, today?: string): InsuranceFinding[] {
  if (isRetired(worker, today)) return [];
  const exempt = !isBlank(worker.insurance_exempt_reason);
  const health = String(worker.health_insurance_type ?? '').trim();
  const pension = String(worker.pension_type ?? '').trim();
  const out: InsuranceFinding[] = [];
  if (employmentFlag(worker.employment_insurance) === 0 && !exempt) {
    const soleProprietor = (health === '国民健康保険' || health === '建設国保') && pension === '国民年金';
    out.push({
      code: 'employment-none',
      message:
        '雇用保険が『なし』です。役員・事業主（一人親方）など加入しなくてよい理由かを確かめ、理由を記録してください。' +
        (soleProprietor ? '一人親方・事業主の可能性があります。' : ''),
    });
  }
  if (health === '') out.push({ code: 'health-missing', message: '健康保険の種類が未記入です。' });
  if (pension === '') out.push({ code: 'pension-missing', message: '年金の種類が未記入です。' });
  if (!exempt && (health === '適用除外' || pension === '適用除外')) {
    out.push({ code: 'exempt-reason', message: '適用除外の理由を記録してください。' });
  }
  return out;
}

export function workersWithInsuranceIssues<W extends InsuranceWorker>(workers: readonly W[], today?: string): { worker: W; notices: InsuranceFinding[] }[] {
  const out: { worker: W; notices: InsuranceFinding[] }[] = [];
  for (const worker of workers) {
    const notices = socialInsuranceIssues(worker, today);
    if (notices.length > 0) out.push({ worker, notices });
  }
  return out;
}

/** The roster's employment-insurance mark. */
export function employmentInsuranceLabel(worker: InsuranceWorker): string {
  const flag = employmentFlag(worker.employment_insurance);
  if (flag === 1) return '有';
  if (flag === 0) return isBlank(worker.insurance_exempt_reason) ? '無' : '適用除外';
  return '無';
}

/** Residence status "specified skilled worker (i)", however it is written. */
export function isSpecifiedSkilled1(residenceStatus: string | null | undefined): boolean {
  const text = String(residenceStatus ?? '')
    .normalize('NFKC')
    .trim();
  return text.includes('特定技能1号') || text.includes('特定技能一号') || text.includes('1号特定技能');
}

// ---------------------------------------------------------------------------
// Identity

/** Comparison form of any value: text, trimmed, NFKC, without white space. */
export function compactText(value: unknown): string {
  if (value === null || value === undefined) return '';
  return String(value).trim().normalize('NFKC').replace(/\s/gu, '');
}

export interface PersonFields {
  last_name?: string | null;
  first_name?: string | null;
  birth_date?: string | null;
}

export function personName(worker: PersonFields): string {
  const name = `${worker.last_name ?? ''} ${worker.first_name ?? ''}`.trim();
  return name === '' ? '（氏名なし）' : name;
}

/** The identity of a person across requests, returns and received copies. */
export function personKey(worker: PersonFields): string {
  return compactText(worker.last_name) + compactText(worker.first_name) + '|' + compactText(worker.birth_date);
}
