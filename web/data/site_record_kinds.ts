// The three kinds of things a project records as brought onto the site. One
// definition per kind drives the database columns, the data-access functions,
// the forms, the intake sheet and the documents.

export type SiteRecordKind = 'vehicles' | 'chemicals' | 'fire_permits';

type SiteFieldKind = 'text' | 'select' | 'date';

export interface SiteRecordField {
  /** Also the column name. */
  key: string;
  label: string;
  kind: SiteFieldKind;
  required?: boolean;
  options?: readonly string[];
  placeholder?: string;
  hint?: string;
  /** The name under which an expiry of this field is reported. */
  expiryLabel?: string;
  /** The input spans the form's width. */
  wide?: boolean;
}

export interface SiteRecordKindDef {
  kind: SiteRecordKind;
  table: string;
  title: string;
  /** The document the records are printed on. */
  docLabel: string;
  /** The field that names a record. */
  nameKey: string;
  summaryKeys: readonly string[];
  periodKey: string;
  intro: string;
  fields: readonly SiteRecordField[];
}

export const SITE_RECORD_KINDS: Readonly<Record<SiteRecordKind, SiteRecordKindDef>> = {
  vehicles: {
    kind: 'vehicles',
    table: 'project_vehicles',
    title: '車両',
    docLabel: '工事・通勤用車両届',
    nameKey: 'vehicle_name',
    summaryKeys: ['usage', 'plate_number', 'driver_name', 'vol_insurance_expiry'],
    periodKey: 'use_period',
    intro:
      '現場へ乗り入れる車両（工事用・通勤用）を1台ずつ登録します。「工事・通勤用車両届」に車検・自賠責・任意保険・運転者の免許がそのまま印字され、満了日はホームの期限通知に出ます。',
    fields: [
      { key: 'usage', label: '使用目的', kind: 'select', options: ['工事用', '通勤用', '工事・通勤兼用'] },
      { key: 'vehicle_name', label: '車名・車種', kind: 'text', required: true, placeholder: '例: ライトバン（普通貨物）' },
      { key: 'plate_number', label: '登録番号（ナンバー）', kind: 'text', placeholder: '例: ○○ 400 あ 00-00' },
      { key: 'owner_name', label: '所有者', kind: 'text', placeholder: '会社名または個人名' },
      { key: 'driver_name', label: '運転者', kind: 'text', placeholder: '例: 見本 太郎' },
      { key: 'license_type', label: '運転免許の種類', kind: 'text', placeholder: '例: 普通・中型' },
      { key: 'license_number', label: '運転免許証の番号', kind: 'text' },
      { key: 'license_expiry', label: '運転免許の有効期限', kind: 'date', expiryLabel: '運転免許' },
      { key: 'inspection_expiry', label: '車検の満了日', kind: 'date', expiryLabel: '車検' },
      { key: 'cmp_insurance_company', label: '自賠責保険の会社', kind: 'text' },
      { key: 'cmp_policy_number', label: '自賠責保険の証明書番号', kind: 'text' },
      { key: 'cmp_insurance_expiry', label: '自賠責保険の満了日', kind: 'date', expiryLabel: '自賠責保険' },
      { key: 'vol_insurance_company', label: '任意保険の会社', kind: 'text' },
      { key: 'vol_policy_number', label: '任意保険の証券番号', kind: 'text' },
      { key: 'vol_insurance_expiry', label: '任意保険の満了日', kind: 'date', expiryLabel: '任意保険' },
      { key: 'bodily_coverage', label: '対人賠償', kind: 'text', placeholder: '例: 無制限' },
      { key: 'property_coverage', label: '対物賠償', kind: 'text', placeholder: '例: 無制限' },
      { key: 'passenger_coverage', label: '搭乗者傷害', kind: 'text', placeholder: '例: 1,000万円' },
      { key: 'use_period', label: '使用期間', kind: 'text', placeholder: '例: 2026-04-01 〜 2026-12-20' },
      { key: 'route', label: '通勤・運行の経路', kind: 'text', wide: true, placeholder: '例: 自宅 → 国道2号 → 現場（駐車場: 現場北側）' },
    ],
  },
  chemicals: {
    kind: 'chemicals',
    table: 'project_chemicals',
    title: '有機溶剤等',
    docLabel: '有機溶剤・特定化学物質等持込使用届',
    nameKey: 'substance_name',
    summaryKeys: ['category', 'quantity', 'work_chief'],
    periodKey: 'use_period',
    intro:
      '現場へ持ち込む塗料・接着剤・溶剤などを1品ずつ登録します。「有機溶剤・特定化学物質等持込使用届」に区分・保管場所・作業主任者・保護具がそのまま印字されます。',
    fields: [
      { key: 'substance_name', label: '品名（商品名）', kind: 'text', required: true, placeholder: '例: ウレタン塗料（見本）' },
      {
        key: 'category',
        label: '区分',
        kind: 'select',
        options: [
          '第1種有機溶剤',
          '第2種有機溶剤',
          '第3種有機溶剤',
          '特定化学物質（第1類）',
          '特定化学物質（第2類）',
          '特定化学物質（第3類）',
          'その他（SDSの交付対象物質）',
        ],
        hint: 'SDS（安全データシート）の「適用法令」欄で確認できます。',
      },
      { key: 'main_component', label: '主な成分', kind: 'text', placeholder: '例: トルエン・キシレン' },
      { key: 'quantity', label: '持込量', kind: 'text', placeholder: '例: 16L × 2缶' },
      { key: 'use_period', label: '使用期間', kind: 'text', placeholder: '例: 2026-05-01 〜 2026-05-20' },
      { key: 'use_location', label: '使用場所', kind: 'text', placeholder: '例: 2階 事務室' },
      { key: 'storage_location', label: '保管場所', kind: 'text', placeholder: '例: 資材置場の危険物保管庫' },
      { key: 'work_chief', label: '作業主任者', kind: 'text', placeholder: '有機溶剤作業主任者・特定化学物質作業主任者' },
      { key: 'handler', label: '取扱者', kind: 'text' },
      { key: 'protective_equipment', label: '保護具', kind: 'text', placeholder: '例: 防毒マスク・保護手袋・保護めがね' },
      { key: 'ventilation', label: '換気の方法', kind: 'text', placeholder: '例: 局所排気装置・送風機' },
      { key: 'sds', label: 'SDS（安全データシート）', kind: 'select', options: ['あり', 'なし'] },
    ],
  },
  fire_permits: {
    kind: 'fire_permits',
    table: 'project_fire_permits',
    title: '火気使用',
    docLabel: '火気使用願',
    nameKey: 'work_content',
    summaryKeys: ['fire_type', 'location', 'fire_manager'],
    periodKey: 'use_period',
    intro: '溶接・溶断・バーナーなど火気を使う作業を1件ずつ登録します。「火気使用願」に使用場所・時間・火元責任者・消火設備・防火措置がそのまま印字されます。',
    fields: [
      { key: 'work_content', label: '作業内容', kind: 'text', required: true, placeholder: '例: 鉄骨の溶接' },
      { key: 'fire_type', label: '火気の種類', kind: 'text', placeholder: '例: アーク溶接・ガス溶断・ガスバーナー' },
      { key: 'equipment', label: '使用機器', kind: 'text', placeholder: '例: 交流アーク溶接機 1台' },
      { key: 'location', label: '使用場所', kind: 'text', placeholder: '例: 3階 東側' },
      { key: 'use_period', label: '使用期間', kind: 'text', placeholder: '例: 2026-06-01 〜 2026-06-10' },
      { key: 'use_hours', label: '使用時間', kind: 'text', placeholder: '例: 8:00〜17:00' },
      { key: 'fire_manager', label: '火元責任者', kind: 'text' },
      { key: 'watcher', label: '火気監視人', kind: 'text' },
      { key: 'extinguisher', label: '消火設備', kind: 'text', placeholder: '例: 粉末消火器 2本・水バケツ' },
      {
        key: 'measures',
        label: '防火の措置',
        kind: 'text',
        wide: true,
        placeholder: '例: 周囲の可燃物を撤去し不燃シートで養生。作業後30分は残り火を確認する',
      },
    ],
  },
};

/** The kinds in their fixed order. */
export const SITE_RECORD_KIND_KEYS: readonly SiteRecordKind[] = ['vehicles', 'chemicals', 'fire_permits'];

/** The three table names in kind order. */
export const SITE_RECORD_TABLES: readonly string[] = SITE_RECORD_KIND_KEYS.map((k) => SITE_RECORD_KINDS[k].table);
