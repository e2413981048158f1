// The 27 own-company columns that mirror the shared profile, with the labels
// shown in reviews, and the titles recognised when splitting a representative.
export const OWN_ROW_COLUMNS = [
  ['company_name', '会社名'],
  ['representative', '代表者'],
  ['postal_code', '郵便番号'],
  ['address', '住所'],
  ['phone', '電話番号'],
  ['fax', 'FAX'],
  ['license_number', '建設業許可番号'],
  ['license_type', '許可区分'],
  ['license_trades', '許可業種'],
  ['license_renewal_date', '許可(更新)年月日'],
  ['license_expiry', '許可期限'],
  ['fiscal_month', '決算月'],
  ['insurance_number', '労働保険番号'],
  ['social_insurance_number', '社会保険番号'],
  ['office_symbol', '事業所整理記号'],
  ['retirement_fund_number', '建退共番号'],
  ['health_insurance_status', '健康保険 加入状況'],
  ['pension_status', '厚生年金 加入状況'],
  ['emp_insurance_status', '雇用保険 加入状況'],
  ['employment_manager', '雇用管理責任者'],
  ['ccus_jigyousha_id', 'CCUS事業者ID'],
  ['extra_insurance_company', '労災上乗せ保険 保険会社'],
  ['extra_insurance_number', '労災上乗せ保険 証券番号'],
  ['extra_insurance_expiry', '労災上乗せ保険 満了日'],
  ['liability_insurance_company', '請負業者賠償責任保険 保険会社'],
  ['liability_insurance_number', '請負業者賠償責任保険 証券番号'],
  ['liability_insurance_expiry', '請負業者賠償責任保険 満了日'],
] as const;

type OwnRowColumn = (typeof OWN_ROW_COLUMNS)[number][0];
export type OwnRowValues = Record<OwnRowColumn, string>;

export const REPRESENTATIVE_TITLES: readonly string[] = [
  '代表取締役社長',
  '代表取締役会長',
  '代表取締役',
  '取締役社長',
  '代表社員',
  '業務執行社員',
  '職務執行者',
  '代表理事',
  '理事長',
  '代表者',
  '代表',
  '社長',
  '事業主',
  '店主',
];

export const INSURANCE_STATUS_LABELS: readonly (readonly [string, string])[] = [
  ['enrolled', '加入'],
  ['not_enrolled', '未加入'],
  ['exempt', '適用除外'],
];

/** Labels of the changed sections, by the first whole word of the change path that matches. */
export const SECTION_LABELS: readonly (readonly [string, string])[] = [
  ['.basic', '基本情報'],
  ['.offices', '営業所'],
  ['.construction.permits', '建設業許可'],
  ['.construction.ccusBusinessId', 'CCUS 事業者ID'],
  ['.construction.keishin', '経営事項審査'],
  ['.otherLicenses', 'その他の許可・登録'],
  ['.invoice', 'インボイス'],
  ['.insurance.optional', '任意保険'],
  ['.insurance', '労働保険・社会保険'],
  ['.bankAccounts', '振込先口座'],
  ['.staff', '担当者・資格'],
  ['.documentDefaults', '見積・請求の定型'],
  ['.assets', '印影・ロゴ'],
  ['.extensions', '製品専用の欄'],
];
