// Choices of the worker form and the toast after saving a worker.
import { EMPLOYMENT_CATEGORIES } from '../../rules/worker_rules';
import type { WorkerRow } from '../../data/records';
import { isRetired } from '../../data/retirement';
import { ui, type UiText } from '../../core/terminology';

type Option = readonly [value: string, text: string];

export const WORKER_OPTIONS = {
  gender: ['男', '女'],
  blood_type: ['A', 'B', 'O', 'AB'],
  health_insurance_type: ['協会けんぽ', '組合健保', '建設国保', '国民健康保険', '適用除外'],
  pension_type: ['厚生年金', '国民年金', '適用除外'],
} as const;

export const QUALIFICATION_TYPES = ['免許', '技能講習', '特別教育', 'その他'] as const;

/** Reasons for not being insured; the same list the insurance rules know. */
export const INSURANCE_EXEMPT_REASONS = EMPLOYMENT_CATEGORIES;

/** "-" (empty) followed by the values as their own texts. */
export function dashOptions(values: readonly string[]): readonly Option[] {
  return [['', '-'], ...values.map((v): Option => [v, v])];
}

/** The text columns of the worker form; the four number columns follow. */
export const WORKER_TEXT_COLUMNS = [
  'last_name',
  'first_name',
  'last_name_kana',
  'first_name_kana',
  'birth_date',
  'gender',
  'postal_code',
  'address',
  'phone',
  'blood_type',
  'emergency_contact',
  'emergency_phone',
  'health_check_date',
  'health_insurance_type',
  'pension_type',
  'insurance_exempt_reason',
  'occupation',
  'ccus_id',
  'ccus_level',
  'ccus_expiry',
  'experience_years',
  'retired_at',
] as const satisfies readonly (keyof WorkerRow)[];

export const WORKER_NUMBER_COLUMNS = ['company_id', 'employment_insurance', 'kentaikyo', 'chutaikyo'] as const satisfies readonly (keyof WorkerRow)[];

/** The toast after saving a worker. */
export function workerSavedMessage(editing: boolean, retiredAt: string | null | undefined, retiredShown: boolean, today?: string): UiText {
  const base = editing ? ui`作業員情報を更新しました` : ui`作業員を登録しました`;
  const retired = isRetired({ retired_at: retiredAt ?? '' }, today);
  return retired && !retiredShown ? ui`${base}。退職日が入っているため一覧から外れました（記録は残っています。［退職者も表示］で出せます）` : base;
}
