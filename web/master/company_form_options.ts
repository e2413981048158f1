// Choices and columns of the company form.
import type { CompanyRecord } from '../data/records';

type Option = readonly [value: string, text: string];

/** The text columns the company form edits (`is_own_company` is the one number). */
export const COMPANY_FORM_COLUMNS = [
  'company_name',
  'representative',
  'postal_code',
  'address',
  'phone',
  'fax',
  'license_number',
  'license_type',
  'license_expiry',
  'insurance_number',
  'social_insurance_number',
  'retirement_fund_number',
  'fiscal_month',
  'license_trades',
  'license_renewal_date',
  'health_insurance_status',
  'pension_status',
  'emp_insurance_status',
  'office_symbol',
  'employment_manager',
  'ccus_jigyousha_id',
  'extra_insurance_company',
  'extra_insurance_number',
  'extra_insurance_expiry',
  'liability_insurance_company',
  'liability_insurance_number',
  'liability_insurance_expiry',
] as const satisfies readonly (keyof CompanyRecord)[];

export const LICENSE_TYPE_OPTIONS: readonly Option[] = [
  ['', '選択してください'],
  ['一般', '一般建設業'],
  ['特定', '特定建設業'],
];

export const FISCAL_MONTH_OPTIONS: readonly Option[] = [['', '-'], ...Array.from({ length: 12 }, (_, i): Option => [String(i + 1), `${i + 1}月`])];

export const INSURANCE_STATUS_OPTIONS: readonly Option[] = [
  ['', '-'],
  ['加入', '加入'],
  ['未加入', '未加入'],
  ['適用除外', '適用除外'],
];
