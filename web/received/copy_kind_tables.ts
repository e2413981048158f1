/**
 * The kinds of received copies (certificates, policies, permits …), the terms
 * that name them in a text, and the requirement keys each kind can satisfy.
 */

export const COPY_KINDS = [
  'health_insurance_card',
  'health_eligibility',
  'employment_certificate',
  'employment_insurance',
  'resident_tax_notice',
  'compulsory_auto_insurance',
  'auto_insurance_policy',
  'vehicle_inspection',
  'driving_license',
  'skill_training',
  'special_training',
  'qualification_certificate',
  'construction_license',
  'supervising_engineer_card',
  'technical_exam_certificate',
  'experience_certificate',
  'social_insurance_certificate',
  'liability_insurance',
  'contract',
  'retirement_mutual_aid',
] as const;

export type CopyKind = (typeof COPY_KINDS)[number];

/** The first entry is the display title; the rest are the terms that name the kind in a text. */
export const COPY_KIND_TITLES: Readonly<Record<CopyKind, readonly [string, ...string[]]>> = {
  health_insurance_card: ['健康保険証', '健康保険被保険者証', '健康保険証'],
  health_eligibility: ['健康保険の資格確認書', '健康保険資格確認書', '資格確認書', '健康保険資格取得確認'],
  employment_certificate: ['在籍証明書', '在籍証明書', '在職証明書', '雇用証明書'],
  employment_insurance: ['雇用保険被保険者証', '雇用保険被保険者証'],
  resident_tax_notice: ['住民税特別徴収税額通知書', '住民税特別徴収税額通知書', '特別徴収税額通知書', '特別徴収税額の決定', '特別徴収税額決定通知書'],
  compulsory_auto_insurance: ['自賠責保険証明書', '自動車損害賠償責任保険証明書', '自賠責保険証明書', '自賠責'],
  auto_insurance_policy: ['自動車保険証券', '自動車保険証券', '任意自動車保険', '自動車保険', '任意保険証券'],
  vehicle_inspection: ['車検証', '自動車検査証記録事項', '自動車検査証', '車検証'],
  driving_license: ['運転免許証', '運転免許証'],
  skill_training: ['技能講習修了証', '技能講習修了証明書', '技能講習修了証'],
  special_training: ['特別教育修了証', '特別教育修了証'],
  qualification_certificate: ['資格・免許の証明書', '免許証', '資格証明書'],
  construction_license: ['建設業許可通知書・証明書', '建設業許可通知書', '建設業許可証明書', '建設業許可証', '許可証明書'],
  supervising_engineer_card: ['監理技術者資格者証', '監理技術者資格者証'],
  technical_exam_certificate: ['技術検定合格証明書', '技術検定合格証明書'],
  experience_certificate: ['実務経験の証明書', '実務経験証明書', '営業所専任技術者'],
  social_insurance_certificate: ['社会保険加入の証明書', '社会保険加入証明書', '保険料の領収証書', '納入告知書', '適用事業所の通知書'],
  liability_insurance: ['労災上乗せ・賠償責任保険証券', '労働災害総合保険証券', '賠償責任保険証券', '任意労災保険証券'],
  contract: ['契約書・注文書・請書', '下請契約書', '下請負契約書', '工事請負契約書', '注文書', '注文請書', '請書', '契約約款'],
  retirement_mutual_aid: ['建退共の確認書類', '建設業退職金共済', '建退共', '加入履行証明書', '共済契約者証', '掛金収納書'],
};

/** Requirement key (or `custom`) → the copy kinds that satisfy it. */
export const ACCEPTED_COPY_KINDS: Readonly<Record<string, readonly CopyKind[]>> = {
  chief_engineer_proof: [
    'supervising_engineer_card',
    'technical_exam_certificate',
    'experience_certificate',
    'employment_certificate',
    'resident_tax_notice',
    'health_insurance_card',
    'health_eligibility',
    'employment_insurance',
  ],
  license_copy: ['construction_license'],
  social_insurance_proof: ['health_insurance_card', 'health_eligibility', 'employment_insurance', 'social_insurance_certificate'],
  vehicles: ['vehicle_inspection', 'compulsory_auto_insurance', 'auto_insurance_policy', 'driving_license'],
  optional_insurance: ['liability_insurance', 'auto_insurance_policy'],
  worker_qual_copies: ['skill_training', 'special_training', 'qualification_certificate'],
  work_quals: ['skill_training', 'special_training', 'qualification_certificate'],
  subcontract_contract: ['contract'],
  resub_contract_copy: ['contract'],
  custom: ['retirement_mutual_aid'],
};

/** Item titles used in the "accepted as" note when the prime's checklist has no row for the key. */
export const ACCEPTED_ITEM_TITLES: Readonly<Record<string, string>> = {
  chief_engineer_proof: '主任技術者の資格・雇用の証明',
  vehicles: '車両の確認書類',
  optional_insurance: '任意保険の確認書類',
  social_insurance_proof: '社会保険加入の証明',
  license_copy: '建設業許可の証明',
  worker_qual_copies: '作業員の資格の証明',
};
export const ACCEPTED_ITEM_FALLBACK = '提出物の項目';

export interface WordProfile {
  key: string;
  words: readonly string[];
  anchors: readonly string[];
  /** Rules tried in order on the matched words (near matches included); `all` words must match. */
  kinds: readonly { all: readonly string[]; kind: CopyKind }[];
  /** The kind when no rule applies (none for profiles that name no kind). */
  fallback?: CopyKind;
  /** Words that must match for the profile to fire at all. */
  required?: readonly string[];
}

/** The nine word profiles scored against a recognised page, in order (ties keep the earlier one). */
export const WORD_PROFILES: readonly WordProfile[] = [
  {
    key: 'vehicles',
    words: ['保険', '証券', '自動車', '対人', '対物', '保険期間', '記名被保険者', '車両'],
    anchors: ['証券', '対人', '対物', '記名被保険者'],
    kinds: [],
    fallback: 'auto_insurance_policy',
    required: ['自動車'],
  },
  {
    key: 'license_copy',
    words: ['建設業', '許可', '知事', '大臣', '業種', '有効期間', '許可番号'],
    anchors: ['建設業'],
    kinds: [],
    fallback: 'construction_license',
  },
  {
    key: 'chief_engineer_proof',
    words: ['技術者', '資格', '実務経験', '監理', '主任', '合格', '在籍', '雇用', '特別徴収'],
    anchors: ['技術者', '実務経験', '在籍', '雇用', '特別徴収'],
    kinds: [
      { all: ['特別徴収'], kind: 'resident_tax_notice' },
      { all: ['在籍'], kind: 'employment_certificate' },
      { all: ['雇用'], kind: 'employment_certificate' },
      { all: ['実務経験'], kind: 'experience_certificate' },
      { all: ['監理'], kind: 'supervising_engineer_card' },
      { all: ['合格'], kind: 'technical_exam_certificate' },
    ],
  },
  {
    key: 'worker_qual_copies',
    words: ['修了', '技能講習', '特別教育', '免許', '講習', '資格'],
    anchors: ['修了', '技能講習', '特別教育'],
    kinds: [
      { all: ['特別教育'], kind: 'special_training' },
      { all: ['技能講習'], kind: 'skill_training' },
    ],
    fallback: 'qualification_certificate',
  },
  {
    key: 'vehicles',
    words: ['自動車検査証', '登録番号', '車台番号', '型式', '車両'],
    anchors: ['自動車検査証', '車台番号'],
    kinds: [{ all: ['自動車損害賠償'], kind: 'compulsory_auto_insurance' }],
    fallback: 'vehicle_inspection',
  },
  {
    key: 'vehicles',
    words: ['自動車損害賠償', '責任保険', '証明書番号', '保険期間', '車台番号'],
    anchors: ['自動車損害賠償'],
    kinds: [{ all: ['自動車損害賠償'], kind: 'compulsory_auto_insurance' }],
    fallback: 'vehicle_inspection',
  },
  {
    key: 'social_insurance_proof',
    words: ['被保険者', '保険者', '健康保険', '資格確認', '社会保険', '厚生年金', '雇用保険'],
    anchors: ['健康保険', '資格確認', '社会保険', '厚生年金', '雇用保険'],
    kinds: [
      { all: ['資格確認'], kind: 'health_eligibility' },
      { all: ['健康保険'], kind: 'health_insurance_card' },
      { all: ['雇用保険', '被保険者'], kind: 'employment_insurance' },
    ],
    fallback: 'social_insurance_certificate',
  },
  {
    key: 'optional_insurance',
    words: ['労働災害', '賠償責任', '上乗せ', '保険', '証券', '保険期間'],
    anchors: ['労働災害', '賠償責任', '上乗せ'],
    kinds: [],
    fallback: 'liability_insurance',
  },
  {
    key: 'age_report',
    words: ['年少者', '高年齢者', '就労', '報告', '年齢', '生年月日'],
    anchors: ['年少者', '高年齢者'],
    kinds: [],
  },
];
