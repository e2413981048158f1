/**
 * The kinds of spreadsheet forms that other prime contractors use and that
 * come back filled in: how each is titled, which words hint at it, what its
 * records are, and the label words by which each field's cell is found.
 */
import { SITE_RECORD_KINDS, type SiteRecordKind } from '../data/site_record_kinds';
import { labelKey } from '../data/cells';
import type { RequiredDocKey } from './required_docs';

export interface FieldSpec {
  key: string;
  /** Label words; the first is the display label. */
  labels: readonly string[];
  required: boolean;
}

type KnownFormKind = 'document' | 'company' | 'worker' | 'machine' | 'vehicle' | 'qualification' | 'person' | 'chemical' | 'fire' | 'foreign' | 'checklist';

type KnownFormLayout = 'form' | 'roster' | 'companies' | 'table';

export interface KnownForm {
  id: string;
  title: string;
  titles: readonly string[];
  clues: readonly string[];
  fields: readonly FieldSpec[];
  kind: KnownFormKind;
  layout: KnownFormLayout;
  docKey?: RequiredDocKey;
}

function spec(key: string, labels: string, required = false): FieldSpec {
  return { key, labels: labels.split('|'), required };
}

/** The spec with further label words (kept once each) after its own. */
function withLabels(base: FieldSpec, extra: readonly string[]): FieldSpec {
  return { ...base, labels: [...base.labels, ...extra.filter((l) => !base.labels.includes(l))] };
}

export const COMPANY_FIELD_SPECS: readonly FieldSpec[] = [
  spec('company_name', '会社名|商号又は名称|商号名称|業者名|商号', true),
  spec('ccus_jigyousha_id', 'CCUS事業者ID|事業者ID'),
  spec('representative', '代表者名|代表者氏名|代表者'),
  spec('address', '住所|所在地|本社所在地'),
  spec('phone', '電話番号|TEL'),
  spec('license_number', '許可番号|建設業許可番号'),
  spec('license_trades', '許可業種|建設業の種類|許可を受けた建設業'),
  spec('health_insurance_status', '健康保険加入状況'),
  spec('pension_status', '厚生年金加入状況'),
  spec('emp_insurance_status', '雇用保険加入状況'),
  spec('chief_engineer', '主任技術者名|主任技術者'),
  spec('chief_engineer_qual', '主任技術者資格'),
  spec('safety_officer', '安全衛生責任者名|安全衛生責任者'),
  spec('safety_promoter', '安全衛生推進者名|安全衛生推進者'),
  spec('employment_manager', '雇用管理責任者名|雇用管理責任者'),
  spec('work_content', '工事内容|工事の内容'),
  spec('work_start_date', '工期開始|自'),
  spec('work_end_date', '工期終了|至'),
  spec('contract_date', '契約日|契約年月日'),
  spec('contract_amount', '請負金額|契約金額'),
  spec('parent_company_name', '注文者名|注文者の商号|注文者の商号又は名称|直近上位注文者名|直近上位注文者|直上の注文者|直上会社名|親会社名'),
  spec('tier', '次数|下請次数'),
];

function companySpec(key: string): FieldSpec {
  const found = COMPANY_FIELD_SPECS.find((s) => s.key === key);
  if (!found) throw new Error(`company field ${key} is not defined`);
  return found;
}

export const FORM_HEADER_FIELDS: readonly FieldSpec[] = [
  companySpec('company_name'),
  spec('project_name', '工事名称|工事名|事業所の名称'),
  companySpec('ccus_jigyousha_id'),
  spec('prime_name', '元請名|元請会社名'),
  spec('first_company_name', '一次会社名|1次会社名'),
  spec('project_start_date', '全体工期開始'),
  spec('project_end_date', '全体工期終了'),
  companySpec('parent_company_name'),
  companySpec('tier'),
  spec('document_date', '作成日|作成年月日|提出日|提出年月日'),
];

const ROSTER_FIELD_SPECS: readonly FieldSpec[] = [
  spec('name', '氏名|作業員氏名', true),
  spec('kana', 'フリガナ|ふりがな'),
  spec('occupation', '職種', true),
  spec('birth_date', '生年月日', true),
  spec('age', '年齢|年令|満年齢'),
  spec('address', '現住所|住所'),
  spec('blood_type', '血液型'),
  spec('health_check_date', '最近の健康診断日|健康診断日'),
  spec('health_insurance_type', '健康保険', true),
  spec('pension_type', '年金保険|年金|厚生年金', true),
  spec('employment_insurance', '雇用保険'),
  spec('ccus_id', '技能者ID|建設キャリアアップシステムID'),
  spec('experience_years', '経験年数'),
  spec('qualification_name', '教育・資格・免許|教育資格免許|資格名|資格名称'),
  spec('entry_date', '入場年月日'),
  spec('hire_date', '雇入年月日'),
  spec('emergency_contact', '家族連絡先|緊急連絡先'),
];

const PERSON_FIELD_SPECS: readonly FieldSpec[] = [
  spec('name', '氏名|選任者氏名', true),
  spec('birth_date', '生年月日'),
  spec('qualification_name', '資格名|資格名称|資格|免許資格'),
  spec('occupation', '職種'),
];

const DOC_COMPANY = spec('company_name', '会社名|商号又は名称|事業者名|事業主名|下請負業者名', true);
const DOC_REPRESENTATIVE = spec('representative', '代表者名|代表者氏名|代表者', true);
const DOC_PROJECT = spec('project_name', '工事名|工事名称|事業所の名称');
const DOC_PROJECT_REQUIRED: FieldSpec = { ...DOC_PROJECT, required: true };

/** The typed fields of a site-record kind, each under its form label. */
function siteRecordFieldSpecs(kind: SiteRecordKind): FieldSpec[] {
  return SITE_RECORD_KINDS[kind].fields.map((f) => ({ key: f.key, labels: [f.label], required: f.required === true }));
}

function siteFieldsWith(kind: SiteRecordKind, extra: Readonly<Record<string, readonly string[]>>): FieldSpec[] {
  return siteRecordFieldSpecs(kind).map((f) => (extra[f.key] ? withLabels(f, extra[f.key]) : f));
}

/**
 * The four appointment forms are also written without "選任" or without their
 * ending; the title itself comes first.
 */
function appointmentTitles(title: string): string[] {
  const out = [title, title.replace('選任', '')];
  const ending = ['選任報告書', '選任届', '報告書'].find((e) => title.endsWith(e));
  if (ending) out.push(title.slice(0, -ending.length));
  return out.filter((t, i) => t !== '' && out.indexOf(t) === i);
}

const APPOINTMENT_CLUES = ['氏名', '生年月日', '会社名', '選任'] as const;

function appointmentForm(id: string, title: string): KnownForm {
  return {
    id,
    title,
    titles: appointmentTitles(title),
    clues: APPOINTMENT_CLUES,
    fields: PERSON_FIELD_SPECS,
    kind: 'person',
    layout: 'form',
  };
}

const CATALOGUE: readonly KnownForm[] = [
  {
    id: 'system_diagram',
    title: '施工体系図',
    titles: ['施工体系図'],
    clues: ['商号', '会社名', '代表者', '工期', '主任技術者'],
    kind: 'document',
    layout: 'form',
    fields: [DOC_COMPANY, DOC_REPRESENTATIVE, DOC_PROJECT, spec('chief_engineer', '主任技術者|主任技術者名')],
  },
  {
    id: 'ledger_notice',
    title: '施工体制台帳作成建設工事の通知',
    titles: ['施工体制台帳作成建設工事の通知', '施工体制台帳作成工事の通知'],
    clues: ['工事名', '会社名', '下請負人', '通知'],
    kind: 'document',
    layout: 'form',
    fields: [DOC_COMPANY, DOC_REPRESENTATIVE, DOC_PROJECT_REQUIRED, spec('report_date', '通知年月日|通知日')],
  },
  {
    id: 'labor_pledge',
    title: '労務・安全衛生管理事項引受確約書',
    titles: ['労務・安全衛生管理事項引受確約書', '労務安全衛生管理事項引受確約書', '労務・安全衛生管理に関する事項についての確約書'],
    clues: ['確約', '会社名', '代表者', '工事'],
    kind: 'document',
    layout: 'form',
    fields: [DOC_COMPANY, DOC_REPRESENTATIVE, DOC_PROJECT, spec('report_date', '提出年月日|提出日|確約年月日')],
  },
  {
    id: 'work_chief_guidance',
    title: '作業主任者指導書・確認書',
    titles: ['作業主任者指導書', '作業主任者確認書', '作業主任者指導・確認書'],
    clues: ['作業主任者', '氏名', '作業', '確認'],
    kind: 'document',
    layout: 'form',
    fields: [
      DOC_COMPANY,
      DOC_PROJECT,
      spec('name', '作業主任者氏名|作業主任者名|氏名', true),
      spec('work_content', '作業内容|担当作業'),
      spec('confirmation_date', '確認年月日|確認日'),
      spec('qualification_name', '資格名|資格名称'),
    ],
  },
  {
    id: 'machine_inspection',
    title: '持込時の点検表',
    titles: ['持込時の点検表', '持込時点検表', '持込機械点検表'],
    clues: ['点検', '機械', '点検者', '持込'],
    kind: 'document',
    layout: 'form',
    fields: [
      DOC_COMPANY,
      DOC_PROJECT,
      spec('machine_name', '機械名|機械名称|機械の名称|機種名', true),
      spec('inspector', '点検者|点検者名|点検者氏名', true),
      spec('inspection_date', '点検年月日|点検日'),
      spec('inspection_result', '点検結果|判定'),
    ],
  },
  {
    id: 'safety_plan',
    title: '安全衛生管理計画書',
    titles: ['安全衛生管理計画書', '安全衛生計画書'],
    clues: ['安全', '衛生', '工事', '会社名'],
    kind: 'document',
    layout: 'form',
    docKey: 'safety_plan',
    fields: [
      DOC_COMPANY,
      DOC_PROJECT_REQUIRED,
      spec('safety_officer', '安全衛生責任者|安全衛生責任者名'),
      spec('safety_goal', '安全衛生目標|安全目標'),
      spec('work_content', '工事内容|作業内容'),
      spec('report_date', '作成年月日|作成日'),
    ],
  },
  {
    id: 'social_insurance',
    title: '社会保険加入状況',
    titles: ['社会保険加入状況', '社会保険の加入状況', '社会保険等の加入状況'],
    clues: ['健康保険', '厚生年金', '雇用保険', '会社名'],
    kind: 'document',
    layout: 'form',
    fields: [
      DOC_COMPANY,
      spec('health_insurance_status', '健康保険|健康保険加入状況', true),
      spec('pension_status', '厚生年金|厚生年金保険|厚生年金加入状況', true),
      spec('emp_insurance_status', '雇用保険|雇用保険加入状況', true),
    ],
  },
  {
    id: 'retirement',
    title: '建設業退職金共済制度加入労働者数報告書',
    titles: ['建設業退職金共済制度加入労働者数報告書'],
    clues: ['労働者', '契約', '元請業者'],
    kind: 'company',
    layout: 'form',
    fields: [
      ...COMPANY_FIELD_SPECS.map((f) => (f.key === 'company_name' ? withLabels(f, ['下請業者', '下請業者名', '下請負業者名', '事業主名']) : f)),
      spec('enrolled_workers', '加入労働者数|加入者数|対象労働者数|建退共加入労働者数'),
      spec('worker_count', '労働者数|就労者数'),
    ],
  },
  {
    id: 'roster',
    title: '作業員名簿',
    titles: ['作業員名簿'],
    clues: ['フリガナ', '職種', '雇入年月日', '生年月日', '現住所', '血液型', '健康保険', '入場年月日'],
    kind: 'worker',
    layout: 'roster',
    docKey: 'worker_roster',
    fields: ROSTER_FIELD_SPECS,
  },
  {
    id: 'subcontract',
    title: '再下請負通知書',
    titles: ['再下請負通知書'],
    clues: ['会社名', '代表者名', '主任技術者', '注文者', '工事名称'],
    kind: 'company',
    layout: 'companies',
    docKey: 'resub_notice',
    fields: COMPANY_FIELD_SPECS,
  },
  {
    id: 'organization',
    title: '下請負業者編成表',
    titles: ['下請負業者編成表', '下請業者編成表'],
    clues: ['会社名', '代表者名', '安全衛生責任者', '工期'],
    kind: 'company',
    layout: 'companies',
    docKey: 'resub_notice',
    fields: COMPANY_FIELD_SPECS,
  },
  {
    id: 'ledger',
    title: '施工体制台帳',
    titles: ['施工体制台帳'],
    clues: ['商号', '主任技術者', '監理技術者', '工期'],
    kind: 'company',
    layout: 'companies',
    docKey: 'ledger_company',
    fields: COMPANY_FIELD_SPECS,
  },
  {
    id: 'machine',
    title: '持込機械使用届',
    titles: ['持込機械', '搬入機械', '機械等使用届', '機械使用届'],
    clues: ['機械名', '規格', '製造者', '運転者', '点検'],
    kind: 'machine',
    layout: 'table',
    docKey: 'machinery',
    fields: [
      spec('machine_name', '機械名|機械名称|機械の名称|名称|品名|機種名|機械器具名|機械工具名|機械・器具名', true),
      spec('specification', '規格|能力|規格・性能|規格性能|規格・能力'),
      spec('manufacturer', '製造者|メーカー'),
      spec('operator', '運転者|運転者氏名|取扱者|取扱者名|取扱者氏名'),
      spec('qualification_name', '資格名|資格'),
      spec('inspection_date', '点検日|検査年月日|点検年月日'),
      spec('insurance_expiry', '保険満了日'),
      spec('use_period', '使用期間'),
      spec('performance', '性能'),
      spec('management_number', '管理番号'),
      spec('receipt_number', '受付番号'),
      spec('bring_in_date', '持込年月日|搬入年月日'),
      spec('carry_out_date', '搬出予定年月日|搬出年月日'),
      spec('inspector', '点検者'),
    ],
  },
  {
    id: 'vehicle',
    title: '車両使用届',
    titles: ['車両使用届', '車両届', '車両運行届'],
    clues: ['車名', '登録番号', '運転者', '自賠責'],
    kind: 'vehicle',
    layout: 'form',
    docKey: 'vehicles',
    fields: siteFieldsWith('vehicles', {
      vehicle_name: ['車名', '車種'],
      plate_number: ['登録番号', '車両番号'],
      driver_name: ['運転者', '運転者氏名'],
      vol_insurance_expiry: ['任意保険満了日'],
    }),
  },
  {
    id: 'qualification',
    title: '就業資格証書台帳',
    titles: ['就業資格証書台帳'],
    clues: ['氏名', '生年月日', '会社名'],
    kind: 'qualification',
    layout: 'form',
    docKey: 'work_quals',
    fields: PERSON_FIELD_SPECS,
  },
  {
    id: 'age',
    title: '年少者・高年齢者就労報告書',
    titles: ['年少者・高年齢者', '年少者高年齢者', '高年齢者就労', '年少者就労'],
    clues: ['氏名', '生年月日', '会社名'],
    kind: 'person',
    layout: 'form',
    docKey: 'age_report',
    fields: PERSON_FIELD_SPECS.filter((f) => f.key !== 'qualification_name'),
  },
  appointmentForm('safety_officer', '安全衛生責任者選任届'),
  appointmentForm('work_chief', '作業主任者選任届'),
  appointmentForm('employment_manager', '雇用管理責任者報告書'),
  appointmentForm('safety_promoter', '安全衛生推進者選任報告書'),
  {
    id: 'resub_use',
    title: '再下請負使用届',
    titles: ['再下請負使用届'],
    clues: ['会社名', '代表者名'],
    kind: 'company',
    layout: 'companies',
    docKey: 'resub_notice',
    fields: COMPANY_FIELD_SPECS,
  },
  {
    id: 'chemical',
    title: '危険物・有害物持込使用届',
    titles: ['危険物・有害物', '危険物有害物', '有機溶剤', '特定化学物質'],
    clues: ['品名', '持込量', '使用場所', '保管場所'],
    kind: 'chemical',
    layout: 'table',
    docKey: 'chemicals',
    fields: siteFieldsWith('chemicals', {
      substance_name: [
        '品名',
        '商品名',
        '製品名',
        '材料名',
        '物質名',
        '品目',
        '化学物質名',
        '使用物質名',
        '有機溶剤名',
        '使用溶剤名',
        '製品の名称',
        '薬品の名称',
      ],
      category: ['種別'],
      quantity: ['持込数量', '数量'],
    }),
  },
  {
    id: 'fire',
    title: '火気使用届',
    titles: ['火気使用届', '火気使用願', '火気使用許可'],
    clues: ['使用場所', '使用期間', '火元責任者', '作業内容'],
    kind: 'fire',
    layout: 'form',
    docKey: 'fire_use',
    fields: siteRecordFieldSpecs('fire_permits'),
  },
  {
    id: 'foreign',
    title: '外国人入場届',
    titles: ['外国人建設現場入場', '外国人入場届', '外国人建設就労者', '外国人技能実習生', '特定技能外国人'],
    clues: ['氏名', '国籍', '在留資格'],
    kind: 'foreign',
    layout: 'form',
    docKey: 'foreign_entry',
    fields: [...PERSON_FIELD_SPECS, spec('nationality', '国籍'), spec('residence_status', '在留資格'), spec('residence_expiry', '在留期限')],
  },
  {
    id: 'checklist',
    title: '提出書類一覧',
    titles: ['提出書類一覧', '提出書類チェック'],
    clues: ['一次下請', '全て', '関連', '元請確認', '様式の有無'],
    kind: 'checklist',
    layout: 'table',
    fields: [
      spec('title', '書類名|書類名称|提出書類|提出書類一覧|提出書類名|提出書類一覧表|提出書類の名称', true),
      spec('first', '一次下請負業者に必要|一次下請負業者|一次下請業者|一次下請負業者用'),
      spec('all', '全ての関連業者に必要|全ての関連業者|全ての関連業者用'),
      spec('viewpoint', '確認の観点'),
      spec('note', '備考'),
    ],
  },
];

/**
 * The catalogue. `titles` are the variants looked for in a sheet, exactly as
 * catalogued: where they are shorter forms of the display title, the title
 * itself is not among them (a sheet headed with it still contains one of them).
 */
export const KNOWN_FORMS: readonly KnownForm[] = CATALOGUE;

/** Fields that count as required once a label cell of the form is recognised. */
export const FORM_REQUIRED_FIELDS: Readonly<Record<string, readonly string[]>> = {
  roster: ['name', 'birth_date', 'occupation', 'address', 'health_check_date', 'health_insurance_type', 'pension_type', 'employment_insurance', 'entry_date'],
  subcontract: ['company_name', 'representative', 'license_number', 'health_insurance_status', 'pension_status', 'emp_insurance_status', 'chief_engineer'],
  ledger: ['company_name', 'representative', 'license_number', 'health_insurance_status', 'pension_status', 'emp_insurance_status', 'chief_engineer'],
  machine: ['machine_name', 'specification', 'inspection_date', 'operator'],
};

const FORMS_BY_ID: ReadonlyMap<string, KnownForm> = new Map(KNOWN_FORMS.map((f) => [f.id, f]));

export function findKnownForm(id: string): KnownForm | null {
  return FORMS_BY_ID.get(id) ?? null;
}

/**
 * Every heading word the catalogue knows, each once: the sheet-level labels,
 * then per form its titles, clues and field labels.
 */
export const HEADING_VOCABULARY: readonly string[] = (() => {
  const seen = new Set<string>();
  const out: string[] = [];
  const add = (word: string) => {
    if (!seen.has(word)) {
      seen.add(word);
      out.push(word);
    }
  };
  for (const f of FORM_HEADER_FIELDS) f.labels.forEach(add);
  for (const form of KNOWN_FORMS) {
    add(form.title);
    form.titles.forEach(add);
    form.clues.forEach(add);
    for (const f of form.fields) f.labels.forEach(add);
  }
  return out;
})();

const HEADINGS_LIMIT = 100;

/** The vocabulary entries that some of the cell texts spell (by label key), in vocabulary order. */
export function headingsIn(cellTexts: readonly unknown[]): string[] {
  const keys = new Set(cellTexts.map((t) => labelKey(t)).filter((k) => k !== ''));
  const out: string[] = [];
  for (const word of HEADING_VOCABULARY) {
    if (keys.has(labelKey(word))) {
      out.push(word);
      if (out.length >= HEADINGS_LIMIT) break;
    }
  }
  return out;
}
