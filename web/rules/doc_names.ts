/**
 * Guessing a requirement key from a received file's name or a document title.
 */
import type { RequiredDocKey } from './required_docs';

export interface FileNameDocPattern {
  key: RequiredDocKey;
  pattern: RegExp;
}

/**
 * First match wins, so the order matters: an engineer's certificate often
 * mentions the permit as well, and a vehicle's voluntary insurance mentions a
 * driving licence.
 */
export const FILE_NAME_DOC_PATTERNS: readonly FileNameDocPattern[] = [
  { key: 'chief_engineer_proof', pattern: /(?:主任|監理)?技術者|実務経験証明|技術検定合格証明|在籍|在職|特別徴収|雇用(?:証明|確認|関係)|直接雇用/ },
  { key: 'fire_use', pattern: /火気(?:使用)?許可/ },
  { key: 'work_quals', pattern: /就業資格(?:証書)?台帳|作業主任者選任/ },
  { key: 'license_copy', pattern: /許可.*(?:証|通知)|建設業許可|(?:^|[\\/])許可(?:[\\/.\d]|$)/ },
  { key: 'social_insurance_proof', pattern: /社会保険|健康保険|厚生年金|雇用保険/ },
  { key: 'chief_engineer_proof', pattern: /雇用/ },
  { key: 'optional_insurance', pattern: /任意保険|任意自動車保険/ },
  { key: 'vehicles', pattern: /車両|車検証?|自賠責/ },
  { key: 'worker_qual_copies', pattern: /資格|修了証|免許|講習/ },
  { key: 'optional_insurance', pattern: /任意保険|賠償責任|上乗せ/ },
  { key: 'worker_roster', pattern: /作業員名簿/ },
  { key: 'ledger_company', pattern: /施工体制台帳/ },
  { key: 'resub_notice', pattern: /再下請負?通知|業者編成|再下請負?使用/ },
  { key: 'subcontract_contract', pattern: /請負契約|下請契約|注文(?:請)?書|請書|契約約款/ },
  { key: 'machinery', pattern: /機械.*(?:届|検査)/ },
  { key: 'age_report', pattern: /年少者|高年齢者/ },
  { key: 'work_quals', pattern: /就業資格|作業主任者/ },
  { key: 'chemicals', pattern: /危険物|有害物|有機溶剤|SDS/ },
  { key: 'fire_use', pattern: /火気/ },
  { key: 'foreign_entry', pattern: /外国人.*入場/ },
  { key: 'entry_education', pattern: /新規入場|入場者教育/ },
];

/** The requirement key a file name points at, or null. */
export function docKeyFromFileName(fileName: string): RequiredDocKey | null {
  const name = String(fileName ?? '')
    .normalize('NFKC')
    .replace(/[\s_]/gu, '');
  for (const row of FILE_NAME_DOC_PATTERNS) {
    if (row.pattern.test(name)) return row.key;
  }
  return null;
}

/**
 * Document titles that name a requirement. `custom` gathers the
 * retirement-mutual-aid papers that primes ask for as their own documents.
 */
export const DOC_TITLE_SYNONYMS: Readonly<Partial<Record<RequiredDocKey | 'custom', readonly string[]>>> = {
  license_copy: ['建設業許可通知書', '建設業許可証明書', '建設業許可証', '許可証明書'],
  chief_engineer_proof: [
    '実務経験証明書',
    '監理技術者資格者証',
    '技術検定合格証明書',
    '営業所専任技術者',
    '在籍証明書',
    '在職証明書',
    '雇用証明書',
    '住民税特別徴収税額通知書',
    '特別徴収税額の決定',
    '特別徴収税額決定通知書',
  ],
  custom: ['建設業退職金共済', '建退共', '加入履行証明書', '共済契約者証', '掛金収納書'],
  subcontract_contract: ['下請契約書', '下請負契約書', '工事請負契約書', '注文書', '注文請書', '請書', '契約約款'],
  social_insurance_proof: [
    '健康保険被保険者証',
    '健康保険証',
    '健康保険資格確認書',
    '資格確認書',
    '健康保険資格取得確認',
    '雇用保険被保険者証',
    '社会保険加入証明書',
  ],
  vehicles: ['自動車損害賠償責任保険証明書', '自賠責保険証明書', '自動車保険証券', '自動車検査証', '自動車検査証記録事項', '車検証', '運転免許証'],
  optional_insurance: ['労働災害総合保険証券', '賠償責任保険証券', '任意労災保険証券'],
  worker_qual_copies: ['技能講習修了証', '特別教育修了証', '技能講習修了証明書', '免許証', '資格証明書'],
};
