// Choices and columns of the company form.
import { COMPANY_WRITE_COLUMNS } from '../../data/db_companies';

type Option = readonly [value: string, text: string];

type CompanyTextColumn = Exclude<(typeof COMPANY_WRITE_COLUMNS)[number], 'is_own_company'>;

/** The text columns the company form edits: what the data layer writes, less `is_own_company`, the one number. */
export const COMPANY_FORM_COLUMNS: readonly CompanyTextColumn[] = COMPANY_WRITE_COLUMNS.filter((c): c is CompanyTextColumn => c !== 'is_own_company');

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
