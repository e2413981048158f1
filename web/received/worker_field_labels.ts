// Labels of the worker fields a received-documents import fills in.
export const WORKER_ADDITION_LABELS: Readonly<Record<string, string>> = {
  last_name: '姓',
  first_name: '名',
  last_name_kana: 'ふりがな（姓）',
  first_name_kana: 'ふりがな（名）',
  birth_date: '生年月日',
  gender: '性別',
  postal_code: '郵便番号',
  address: '住所',
  phone: '電話番号',
  blood_type: '血液型',
  emergency_contact: '緊急連絡先',
  emergency_phone: '緊急電話番号',
  health_check_date: '健康診断日',
  health_insurance_type: '健康保険',
  pension_type: '年金保険',
  employment_insurance: '雇用保険',
  occupation: '職種',
  ccus_id: 'CCUS技能者ID',
  ccus_level: 'CCUSレベル',
  ccus_expiry: 'CCUS有効期限',
  experience_years: '経験年数',
  kentaikyo: '建退共',
  chutaikyo: '中退共',
  insurance_exempt_reason: '保険適用除外の理由',
  qualification_name: '資格名',
  nationality: '国籍',
  residence_status: '在留資格',
  residence_period: '在留期間',
  residence_card_number: '在留カード番号',
  passport_number: '旅券番号',
  remarks: '備考',
  work_category: '業務区分',
  residence_expiry: '在留期限',
  ccus_checked_date: 'CCUS確認日',
  plan_period: '計画期間',
  plan_manager: '計画責任者',
};

/** The label of an addition's field; a field without one shows its key. */
export function additionLabel(field: string): string {
  return Object.hasOwn(WORKER_ADDITION_LABELS, field) ? WORKER_ADDITION_LABELS[field] : field;
}

export const NO_FIRST_NAME_REASON = '姓と名を分けられませんでした。登録後に作業員の編集で直してください';
export const AMBIGUOUS_WORKER_REASON = '同姓同名の登録が複数あり、本人を決められません。この人は登録されません';
export const SEVERAL_COMPANIES_REASON = '同じ表記の会社が複数あります。会社の候補を確認してください';
export const RETIRED_WORKER_REASON = '登録済みの退職者です。工事への登録対象を確認してください';
