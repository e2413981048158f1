// The intake sheet's format: its sheet names, constants and field tables.
import { BRING_IN_QUESTIONS } from '../data/bring_in_questions';
import { MACHINE_KINDS } from '../data/machine_kinds';
import { SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import { RESIDENCE_STATUSES, WORK_CATEGORIES } from '../rules/foreign_options';
import { EMPLOYMENT_CATEGORIES } from '../rules/worker_rules';

export const INTAKE_TAG = 'Calverond-IntakeSheet';
export const INTAKE_VERSION = '1.3.0';
export const INTAKE_META_SHEET = '_calverond';
export const INTAKE_CREATOR = 'Calverond';

export const INTAKE_SHEET_NAMES = {
  request: '提出依頼',
  guide: '記入のしかた',
  company: '会社情報',
  assignment: 'この工事での体制',
  workers: '作業員',
  qualifications: '資格',
  foreign: '外国人',
  machines: '持込機械',
  vehicles: '車両',
  chemicals: '有機溶剤等',
  fire_permits: '火気使用',
  works: '作業と資格',
} as const;

type IntakeFieldKind = 'text' | 'list' | 'date' | 'amount';

export interface IntakeField {
  key: string;
  label: string;
  kind: IntakeFieldKind;
  options?: readonly string[];
  required?: boolean;
  width?: number;
  note?: string;
  /** Set when the request makes the field required. */
  mark?: boolean;
}

export const INTAKE_COLORS = {
  header: 'FFE8F0E8',
  input: 'FFFFFDE7',
  border: 'FFD1D5DB',
  legal: 'FFFDE2E2',
  conditional: 'FFFEF3C7',
  prime: 'FFE0ECFB',
  note: 'FF6B7280',
  due: 'FFB91C1C',
} as const;

const INSURANCE_STATUS_OPTIONS = ['加入', '未加入', '適用除外'] as const;
const YES_NO_OPTIONS = ['有', '無'] as const;
const PLANNED_OPTIONS = ['あり', 'なし'] as const;

/** Prepared rows of each table sheet. */
export const PREPARED_ROWS = { workers: 60, qualifications: 150, foreign: 30, machines: 30, siteRecords: 30 } as const;

const text = (key: string, label: string, extra: Partial<IntakeField> = {}): IntakeField => ({ key, label, kind: 'text', ...extra });
const date = (key: string, label: string, extra: Partial<IntakeField> = {}): IntakeField => ({ key, label, kind: 'date', ...extra });
const list = (key: string, label: string, options: readonly string[], extra: Partial<IntakeField> = {}): IntakeField => ({
  key,
  label,
  kind: 'list',
  options,
  ...extra,
});

export const COMPANY_SHEET_FIELDS: readonly IntakeField[] = [
  text('company_name', '会社名（商号）', { required: true, note: '登記上の商号' }),
  text('representative', '代表者の氏名', { required: true }),
  text('postal_code', '郵便番号'),
  text('address', '本店の住所'),
  text('phone', '電話番号'),
  text('fax', 'FAX番号'),
  list('license_type', '許可区分', ['一般', '特定'], { note: '建設業許可が無い場合は空欄' }),
  text('license_number', '建設業許可番号', { note: '例: ○○県知事許可（般-5）第000000号。許可が無い場合は空欄' }),
  text('license_trades', '許可業種', { note: '例: 土木工事業、鉄筋工事業' }),
  date('license_renewal_date', '許可（更新）年月日'),
  date('license_expiry', '許可の有効期限'),
  list('health_insurance_status', '健康保険の加入状況', INSURANCE_STATUS_OPTIONS),
  list('pension_status', '厚生年金の加入状況', INSURANCE_STATUS_OPTIONS),
  list('emp_insurance_status', '雇用保険の加入状況', INSURANCE_STATUS_OPTIONS),
  text('insurance_number', '労働保険番号'),
  text('office_symbol', '事業所整理記号'),
  text('social_insurance_number', '社会保険番号'),
  text('retirement_fund_number', '建退共番号'),
  text('employment_manager', '雇用管理責任者の氏名'),
  text('ccus_jigyousha_id', 'CCUS事業者ID', { note: '14桁。未登録なら空欄' }),
  text('extra_insurance_company', '労災上乗せ保険の保険会社', { note: '加入していなければ「未加入」と記入' }),
  text('extra_insurance_number', '労災上乗せ保険の証券番号'),
  date('extra_insurance_expiry', '労災上乗せ保険の満了日'),
  text('liability_insurance_company', '請負業者賠償責任保険の保険会社', { note: '加入していなければ「未加入」と記入' }),
  text('liability_insurance_number', '請負業者賠償責任保険の証券番号'),
  date('liability_insurance_expiry', '請負業者賠償責任保険の満了日'),
];

export const ASSIGNMENT_SHEET_FIELDS: readonly IntakeField[] = [
  text('work_content', '請け負った工事の内容', { note: '例: 基礎・土工事' }),
  date('work_start_date', '工期（開始）'),
  date('work_end_date', '工期（終了）'),
  date('contract_date', '契約日', { note: '注文者（上位の会社）と下請契約を結んだ日' }),
  { key: 'contract_amount', label: '請負金額（円）', kind: 'amount', note: '任意' },
  text('chief_engineer', '主任技術者の氏名', { note: '建設業許可がある場合' }),
  text('chief_engineer_qual', '主任技術者の資格', { note: '例: 2級土木施工管理技士／実務経験10年' }),
  list('engineer_exclusive', '専任か否か', ['専任', '非専任']),
  text('specialist_engineer', '専門技術者の氏名', { note: '置く場合のみ' }),
  text('specialist_engineer_qual', '専門技術者の資格'),
  text('specialist_work', '専門技術者の担当工事'),
  text('site_agent_name', '現場代理人の氏名', { note: '置く場合のみ' }),
  text('site_agent_authority', '現場代理人の権限及び意見申出方法', { note: '例: 下請契約書に定めるとおり' }),
  list('specific_specialty_work', '特定専門工事の該当', ['非該当', '該当'], {
    note: '鉄筋・型枠工事で、上位の会社と書面で合意して主任技術者の配置を不要にした場合だけ「該当」',
  }),
  list('foreign_worker_status', '外国人（技能実習・1号特定技能）の従事', YES_NO_OPTIONS),
];

export const RESUB_PLANNED_FIELD = list('resub_planned', '再下請の予定', PLANNED_OPTIONS, {
  note: 'この工事の一部を、さらに下請に出す予定。「あり」の場合は再下請負通知書と再下請契約書の写しをご提出ください',
});
export const RESUB_COMPANIES_FIELD = text('resub_companies', '再下請先の会社名', {
  note: '再下請の予定が「あり」の場合。複数あるときは「、」で区切って記入',
});
export const MACHINERY_PLANNED_FIELD = list('machinery_planned', '持込機械の予定', PLANNED_OPTIONS, {
  note: '「あり」の場合は「持込機械」シートに記入',
});

/** The answer question of each bring-in kind. */
export function bringInQuestionField(kind: SiteRecordKind): IntakeField {
  const q = BRING_IN_QUESTIONS.find((b) => b.kind === kind)!;
  return list(q.answerKey, q.question, PLANNED_OPTIONS, { note: q.note });
}

/** Every answer question the reader looks for, whatever the request asked. */
export function answerQuestionFields(): IntakeField[] {
  return [RESUB_PLANNED_FIELD, RESUB_COMPANIES_FIELD, MACHINERY_PLANNED_FIELD, ...BRING_IN_QUESTIONS.map((q) => bringInQuestionField(q.kind))];
}

export const WORKER_SHEET_FIELDS: readonly IntakeField[] = [
  text('last_name', '姓', { width: 10, required: true }),
  text('first_name', '名', { width: 10, required: true }),
  text('last_name_kana', 'セイ', { width: 10, note: 'フリガナ（カタカナ）' }),
  text('first_name_kana', 'メイ', { width: 10, note: 'フリガナ（カタカナ）' }),
  date('birth_date', '生年月日', { width: 12, required: true, note: '例: 1980/5/15、S55.5.15' }),
  list('gender', '性別', ['男', '女'], { width: 6 }),
  text('occupation', '職種', { width: 10, note: '例: 鳶工、鉄筋工' }),
  text('experience_years', '経験年数', { width: 9, note: '例: 5年' }),
  list('blood_type', '血液型', ['A', 'B', 'O', 'AB'], { width: 7 }),
  text('postal_code', '郵便番号', { width: 10 }),
  text('address', '住所', { width: 28 }),
  text('phone', '電話番号', { width: 14 }),
  text('emergency_contact', '緊急連絡先（氏名・続柄）', { width: 18 }),
  text('emergency_phone', '緊急連絡先の電話', { width: 14 }),
  date('health_check_date', '健康診断日', {
    width: 12,
    note: '直近の受診日（施工体制台帳の記載事項ではなく、元請が現場の安全衛生管理のために確かめる項目です）',
  }),
  list('health_insurance_type', '健康保険の種類', ['協会けんぽ', '組合健保', '建設国保', '国民健康保険', '適用除外'], { width: 13 }),
  list('pension_type', '年金の種類', ['厚生年金', '国民年金', '適用除外'], { width: 11 }),
  list('employment_insurance', '雇用保険', ['加入', '未加入'], { width: 9, note: '空欄は「加入」として取り込みます' }),
  list('kentaikyo', '建退共', YES_NO_OPTIONS, { width: 7 }),
  list('chutaikyo', '中退共', YES_NO_OPTIONS, { width: 7 }),
  text('ccus_id', 'CCUS技能者ID', { width: 16, note: '14桁。未登録なら空欄' }),
  list('ccus_level', 'CCUSレベル', ['1', '2', '3', '4'], { width: 9 }),
  date('ccus_expiry', 'CCUSカード有効期限', { width: 12 }),
  list('insurance_exempt_reason', '社会保険の適用除外の理由', EMPLOYMENT_CATEGORIES, {
    width: 24,
    note: '雇用保険なし・健保や年金が適用除外の場合は、加入しなくてよい理由かを確認して選んでください',
  }),
];

const PERSON_FIELDS: readonly IntakeField[] = [
  text('_last', '姓', { width: 10, required: true }),
  text('_first', '名', { width: 10, required: true }),
  date('_birth', '生年月日', { width: 12, note: '作業員シートと同じ生年月日' }),
];

export const QUALIFICATION_SHEET_FIELDS: readonly IntakeField[] = [
  ...PERSON_FIELDS,
  text('qualification_name', '資格名', { width: 30, required: true, note: '例: 玉掛け技能講習' }),
  list('qualification_type', '種別', ['免許', '技能講習', '特別教育', 'その他'], { width: 10 }),
  date('acquired_date', '取得日', { width: 12 }),
  date('expiry_date', '有効期限', { width: 12, note: '期限が無ければ空欄' }),
  text('certificate_number', '証明書番号', { width: 16 }),
];

const SSW = '1号特定技能の方は必須（一号特定技能外国人建設現場入場届出書の記載事項）';

export const FOREIGN_SHEET_FIELDS: readonly IntakeField[] = [
  ...PERSON_FIELDS,
  text('nationality', '国籍', { width: 12 }),
  list('residence_status', '在留資格', RESIDENCE_STATUSES, { width: 18 }),
  text('residence_period', '在留期間', { width: 24, note: '例: 2025-04-01 〜 2028-03-31' }),
  date('residence_expiry', '在留期間満了日', { width: 13, note: '在留カードの在留期間の満了日。' + SSW }),
  list('work_category', '業務区分', WORK_CATEGORIES, { width: 14, note: '建設特定技能受入計画の認定どおり。' + SSW }),
  date('ccus_checked_date', 'CCUS登録情報の確認日', { width: 14, note: '建設キャリアアップシステムの登録情報が最新であることを確認した日。' + SSW }),
  text('plan_period', '受入計画の計画期間', { width: 24, note: '建設特定技能受入計画の計画期間。' + SSW }),
  text('plan_manager', '受入計画の責任者', { width: 14, note: SSW }),
  text('residence_card_number', '在留カード番号', { width: 16 }),
  text('passport_number', '旅券番号', { width: 14 }),
  text('remarks', '備考', { width: 24 }),
];

export const MACHINE_SHEET_FIELDS: readonly IntakeField[] = [
  text('machine_name', '機械の名称', { width: 22, required: true, note: '例: バックホウ' }),
  text('specification', '規格・性能', { width: 18, note: '例: 0.45m3 クローラ式' }),
  text('manufacturer', '製造者', { width: 16 }),
  date('inspection_date', '点検日', { width: 12, note: '持ち込む前に行った点検の日' }),
  text('operator', '運転者', { width: 14 }),
  text('qualification_name', '運転者の資格', { width: 26, note: '例: 車両系建設機械運転技能講習' }),
  text('use_period', '使用期間', { width: 24, note: '例: 2026-04-01 〜 2026-08-31' }),
  list('machine_kind', '種別', MACHINE_KINDS, { width: 26, note: 'クレーン・重機・高所作業車・フォークリフトは種別を選んでください（空欄は一般）' }),
  date('self_inspection_date', '年次の自主検査日', { width: 14, note: '特定自主検査・年次の自主検査を行った日' }),
  date('certificate_expiry', 'クレーン検査証の有効期限', { width: 14, note: '移動式クレーンのみ' }),
  text('insurance_company', '任意保険の会社', { width: 16 }),
  date('insurance_expiry', '任意保険の満了日', { width: 14 }),
];

/** Columns of a site-record sheet, from the kind's own fields. */
export function siteRecordSheetFields(kind: SiteRecordKind): IntakeField[] {
  const def = SITE_RECORD_KINDS[kind];
  return def.fields.map((f) => ({
    key: f.key,
    label: f.label,
    kind: f.kind === 'select' ? 'list' : f.kind === 'date' ? 'date' : 'text',
    ...(f.kind === 'select' ? { options: f.options ?? [] } : {}),
    required: f.key === def.nameKey,
    width: f.wide ? 36 : f.kind === 'date' ? 14 : 18,
    note: f.placeholder ?? f.hint ?? '',
  }));
}

/** The label as written: "＊" appended when the field is required or marked. */
export function fieldLabel(field: IntakeField): string {
  return field.required || field.mark ? `${field.label}＊` : field.label;
}

/** "選択: {options joined by ／}" for lists, and the note, joined by a full-width space. */
export function fieldExplanation(field: IntakeField): string {
  const parts: string[] = [];
  if (field.kind === 'list' && field.options) parts.push(`選択: ${field.options.join('／')}`);
  if (field.note) parts.push(field.note);
  return parts.join('　');
}
