/**
 * The fields read from each kind of received copy, their labels on screen,
 * and the labels looked for in the copy's text.
 */
import type { CopyKind } from './copy_kind_tables';

export const COPY_FIELD_NAMES = [
  'licenseNumber',
  'licenseAuthority',
  'trades',
  'policyNumber',
  'vehicleNumber',
  'startDate',
  'endDate',
  'qualification',
  'name',
  'issuedDate',
  'bodily',
  'property',
  'namePresent',
] as const;

export type CopyFieldName = (typeof COPY_FIELD_NAMES)[number];

export const COPY_FIELD_LABELS: Readonly<Record<CopyFieldName, string>> = {
  licenseNumber: '許可番号',
  licenseAuthority: '許可行政庁',
  trades: '許可業種',
  policyNumber: '証券番号・証明書番号',
  vehicleNumber: '車両登録番号',
  startDate: '許可年月日・保険始期',
  endDate: '満了日・有効期限',
  qualification: '資格名',
  name: '氏名',
  issuedDate: '交付日',
  bodily: '対人の有無',
  property: '対物の有無',
  namePresent: '氏名の有無',
};

/** Fields that take only empty text, "あり" or "なし". */
export const CHOICE_FIELDS: readonly CopyFieldName[] = ['namePresent', 'bodily', 'property'];
export const CHOICE_VALUES: readonly string[] = ['', 'あり', 'なし'];

export const NAME_ONLY_KINDS: readonly CopyKind[] = [
  'health_insurance_card',
  'health_eligibility',
  'employment_certificate',
  'resident_tax_notice',
  'employment_insurance',
];

export const QUALIFICATION_KINDS: readonly CopyKind[] = [
  'driving_license',
  'skill_training',
  'special_training',
  'qualification_certificate',
  'supervising_engineer_card',
  'technical_exam_certificate',
  'experience_certificate',
];

export const CAR_INSURANCE_KINDS: readonly CopyKind[] = ['compulsory_auto_insurance', 'auto_insurance_policy'];

export const NUMBER_AND_DATE_LABELS: readonly string[] = [
  '許可番号',
  '証券番号',
  '証明書番号',
  '保険証券番号',
  '自動車登録番号',
  '車両登録番号',
  '登録番号',
  '車両番号',
  '許可年月日',
  '許可日',
  '交付年月日',
  '交付日',
  '発行日',
  '修了年月日',
  '合格年月日',
  '有効期限',
  '有効期間',
  '満了日',
  '満期',
  '始期',
  '保険開始',
  '開始日',
  '終了日',
  '保険期間',
  '氏名',
  '従業員氏名',
  '被保険者氏名',
  '資格名称',
  '資格名',
  '講習名',
  '免許の種類',
  '修了した講習',
  '検定種目',
  '種目',
  '許可業種',
  '建設業の種類',
  '許可を受けた建設業',
  '対人賠償',
  '対物賠償',
  '対人',
  '対物',
  '住所',
  '生年月日',
  '記号',
  '保険者番号',
  '令和',
  '平成',
  '昭和',
];

export const FURTHER_LABELS: readonly string[] = [
  '交付',
  '発行年月日',
  '発行',
  '証明年月日',
  '修了日',
  '受講修了年月日',
  '講習修了年月日',
  '教育修了年月日',
  '有効年月日',
  '資格取得区分',
  '資格の種類',
  '資格区分',
  '講習の名称',
  '講習の種類',
  '技能講習の種類',
  '特別教育の種類',
  '教育の名称',
  '教育の種類',
  '技術検定の種目',
  '検定職種',
  '免許種類',
  '種類',
  '級別',
  '等級',
];

export const ERA_NAMES: readonly string[] = ['令和', '平成', '昭和'];

/** Every label, without the era names, plus 許可行政庁; longest first so that a label is not read inside a longer one. */
export const LABEL_PATTERN_WORDS: readonly string[] = [
  ...new Set([...NUMBER_AND_DATE_LABELS, ...FURTHER_LABELS, '許可行政庁'].filter((l) => !ERA_NAMES.includes(l))),
].sort((a, b) => b.length - a.length);

/** Terms besides the labels that evidence may name. */
export const EXTRA_EVIDENCE_TERMS: readonly string[] = ['許可', '自', '至', 'から', '国土交通大臣', '厚生労働大臣', '資格・講習の表題'];

export const NAME_LABELS: readonly string[] = ['氏名', '被保険者氏名', '従業員氏名'];
export const TRADE_LABELS: readonly string[] = ['許可業種', '建設業の種類', '許可を受けた建設業'];

export const QUALIFICATION_LABELS: Readonly<Partial<Record<CopyKind, readonly string[]>>> = {
  supervising_engineer_card: ['資格取得区分', '資格の種類', '資格区分', '資格名称', '資格名', '建設業の種類', '種類'],
  technical_exam_certificate: ['技術検定の種目', '検定種目', '検定職種', '資格名称', '資格名', '種目', '種類'],
  skill_training: ['技能講習の種類', '講習の名称', '講習の種類', '修了した講習', '講習名', '資格名称', '資格名', '種類'],
  special_training: ['特別教育の種類', '教育の名称', '教育の種類', '講習の名称', '講習名', '資格名称', '資格名', '種類'],
  qualification_certificate: ['免許の種類', '免許種類', '資格の種類', '資格名称', '資格名', '検定種目', '種目', '種類'],
};
export const OTHER_QUALIFICATION_LABELS: readonly string[] = ['資格名称', '資格名', '講習名', '免許の種類', '修了した講習', '検定種目', '種目'];

const SKILL_ISSUE = ['受講修了年月日', '講習修了年月日', '修了年月日', '修了日', '交付年月日', '交付日', '交付', '発行年月日', '発行日'];
const ENGINEER_ISSUE = ['交付年月日', '交付日', '交付', '発行年月日', '発行日', '発行'];
export const ISSUE_LABELS: Readonly<Partial<Record<CopyKind, readonly string[]>>> = {
  supervising_engineer_card: ENGINEER_ISSUE,
  technical_exam_certificate: [...ENGINEER_ISSUE, '証明年月日', '合格年月日'],
  skill_training: SKILL_ISSUE,
  special_training: ['教育修了年月日', ...SKILL_ISSUE],
};
export const OTHER_ISSUE_LABELS: readonly string[] = ['交付年月日', '交付日', '交付', '発行年月日', '発行日', '発行', '修了年月日', '修了日', '合格年月日'];

export const START_LABELS: readonly string[] = ['許可年月日', '許可日', '始期', '保険開始', '開始日', '自'];
export const QUALIFICATION_END_LABELS: readonly string[] = ['有効期限', '有効年月日', '有効期間'];
export const OTHER_END_LABELS: readonly string[] = [...QUALIFICATION_END_LABELS, '満了日', '満期', '終了日', '至'];
export const NO_EXPIRY_WORDS: readonly string[] = ['なし', '無し', '期限なし', '無期限'];
export const NO_EXPIRY = '期限なし';

export interface CopyFieldEvidence {
  page: number;
  line: number;
  term: string;
  source: 'pdf' | 'ocr';
}

export interface CopyFieldValue {
  value: string;
  evidence: CopyFieldEvidence[];
  ambiguous?: boolean;
  corrected?: boolean;
  candidateRank?: number;
  periodPair?: string;
}

export interface CopyFieldSet {
  kind: CopyKind;
  fields: Partial<Record<CopyFieldName, CopyFieldValue>>;
  reviewed?: boolean;
}
