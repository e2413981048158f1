// The yes/no questions a request asks a subcontractor about bring-ins, with
// the fields a returned record must fill.
import type { SiteRecordKind } from './site_record_kinds';

interface BringInRequiredField {
  key: string;
  /** The label used in messages about a missing value. */
  label: string;
}

export interface BringInQuestion {
  kind: SiteRecordKind;
  docKey: string;
  answerKey: string;
  question: string;
  note: string;
  requiredFields: readonly BringInRequiredField[];
}

export const BRING_IN_QUESTIONS: readonly BringInQuestion[] = [
  {
    kind: 'vehicles',
    docKey: 'vehicles',
    answerKey: 'vehicles_planned',
    question: '車両の乗り入れの予定',
    note: '工事用・通勤用の車両で現場に乗り入れる予定。「あり」の場合は「車両」シートに1台ずつ記入し、車検証・保険証券の写しをご提出ください',
    requiredFields: [
      { key: 'vehicle_name', label: '車名・車種' },
      { key: 'plate_number', label: '登録番号' },
      { key: 'driver_name', label: '運転者' },
      { key: 'license_expiry', label: '運転免許の有効期限' },
      { key: 'inspection_expiry', label: '車検の満了日' },
      { key: 'cmp_insurance_expiry', label: '自賠責保険の満了日' },
      { key: 'vol_insurance_company', label: '任意保険の会社' },
      { key: 'vol_insurance_expiry', label: '任意保険の満了日' },
      { key: 'bodily_coverage', label: '対人賠償' },
      { key: 'property_coverage', label: '対物賠償' },
    ],
  },
  {
    kind: 'chemicals',
    docKey: 'chemicals',
    answerKey: 'chemicals_planned',
    question: '有機溶剤・特定化学物質の持込の予定',
    note: '塗料・接着剤・溶剤などを持ち込む予定。「あり」の場合は「有機溶剤等」シートに1品ずつ記入し、SDS（安全データシート）をご提出ください',
    requiredFields: [
      { key: 'substance_name', label: '品名' },
      { key: 'category', label: '区分' },
      { key: 'quantity', label: '持込量' },
      { key: 'storage_location', label: '保管場所' },
      { key: 'protective_equipment', label: '保護具' },
      { key: 'sds', label: 'SDSの有無' },
    ],
  },
  {
    kind: 'fire_permits',
    docKey: 'fire_use',
    answerKey: 'fire_planned',
    question: '火気使用の予定',
    note: '溶接・溶断・バーナーなど火気を使う予定。「あり」の場合は「火気使用」シートに1件ずつ記入してください',
    requiredFields: [
      { key: 'work_content', label: '作業内容' },
      { key: 'location', label: '使用場所' },
      { key: 'use_period', label: '使用期間' },
      { key: 'fire_manager', label: '火元責任者' },
      { key: 'extinguisher', label: '消火設備' },
    ],
  },
];
