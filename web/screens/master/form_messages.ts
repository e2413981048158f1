// Texts of the company, worker and project form checks.
export const COMPANY_INPUT_MESSAGES = {
  companyNameRequired: '会社名は必須です',
  representativeRequired: '代表者名は必須です',
  phone: '電話番号の形式が不正です（例: 03-1234-5678）',
  fax: 'FAX番号の形式が不正です',
  postalCode: '郵便番号の形式が不正です（例: 123-4567）',
  licenseExpiry: '許可期限の日付形式が不正です（YYYY-MM-DD）',
  ccusId: (length: number, n: number) => `CCUS事業者IDは${length}桁の数字です（入力: ${n}桁）`,
} as const;

export const WORKER_INPUT_MESSAGES = {
  lastNameRequired: '姓は必須です',
  firstNameRequired: '名は必須です',
  birthDateRequired: '生年月日は必須です',
  birthDateFormat: '生年月日の形式が不正です（YYYY-MM-DD）',
  companyRequired: '所属会社は必須です',
  phone: '電話番号の形式が不正です',
  emergencyPhone: '緊急連絡先電話番号の形式が不正です',
  postalCode: '郵便番号の形式が不正です',
  healthCheckDate: '健康診断日の形式が不正です',
  retiredAt: '退職日の形式が不正です（退職として扱います）',
  bloodType: '血液型はA/B/O/ABのいずれかを入力してください',
  ccusId: (length: number, n: number) => `CCUS技能者IDは${length}桁の数字です（入力: ${n}桁）`,
  ccusExpiry: 'CCUSカード有効期限の形式が不正です（YYYY-MM-DD）',
} as const;

export const PROJECT_INPUT_MESSAGES = {
  projectNameRequired: '工事名は必須です',
  startDate: '着工日の形式が不正です（YYYY-MM-DD）',
  endDate: '竣工日の形式が不正です（YYYY-MM-DD）',
  startAfterEnd: '着工日が竣工日より後になっています',
  negativeAmount: '契約金額が負の値です',
  ccusSiteId: (length: number, n: number) => `CCUS現場IDは${length}桁の数字です（入力: ${n}桁）`,
} as const;
