// The amount keys of the construction law, their sources and the table built
// into the application. The built-in table is checked by the validator when
// the interface loads; a table that does not pass stops the start.

export const LAW_DATA_FORMAT = 'calverond-law-data';

type LawAmountKind = 'at_least' | 'less_than';

export interface LawAmountKeyDef {
  key: LawAmountKey;
  label: string;
  basis: string;
  kind: LawAmountKind;
  /** One amount for all works: `general` equals `building`. */
  single: boolean;
}

export const LAW_AMOUNT_KEY_LIST = [
  'ledger_total',
  'special_contractor_total',
  'exclusive_amount',
  'exclusive_exception_amount',
  'specific_specialty_amount',
  'minor_work',
] as const;

export type LawAmountKey = (typeof LAW_AMOUNT_KEY_LIST)[number];

export const LAW_AMOUNT_KEYS: readonly LawAmountKeyDef[] = [
  {
    key: 'ledger_total',
    label: '施工体制台帳・施工体系図が必要になる下請契約の総額（民間工事）',
    basis: '建設業法第24条の8第1項・同法施行令第7条の4',
    kind: 'at_least',
    single: false,
  },
  {
    key: 'special_contractor_total',
    label: '特定建設業の許可・監理技術者が必要になる下請契約の総額',
    basis: '建設業法第16条・第26条第2項・同法施行令第2条',
    kind: 'at_least',
    single: false,
  },
  {
    key: 'exclusive_amount',
    label: '技術者の専任が必要になる請負代金の額',
    basis: '建設業法第26条第3項・同法施行令第27条',
    kind: 'at_least',
    single: false,
  },
  {
    key: 'exclusive_exception_amount',
    label: '専任の特例（兼務）を使える請負代金の上限',
    basis: '建設業法第26条第3項第1号・同法施行令第28条',
    kind: 'less_than',
    single: false,
  },
  {
    key: 'specific_specialty_amount',
    label: '特定専門工事になりうる下請代金の総額の上限',
    basis: '建設業法第26条の3第2項・同法施行令第31条',
    kind: 'less_than',
    single: true,
  },
  {
    key: 'minor_work',
    label: '許可がなくても請け負える軽微な工事の上限',
    basis: '建設業法第3条第1項ただし書・同法施行令第1条の2',
    kind: 'less_than',
    single: false,
  },
];

export function lawKeyDef(key: string): LawAmountKeyDef | undefined {
  return LAW_AMOUNT_KEYS.find((d) => d.key === key);
}

export type LawSource = 'builtin' | 'update' | 'user';

export const LAW_SOURCES: Readonly<Record<LawSource, string>> = {
  builtin: 'アプリに入っている値',
  update: '法令データの更新ファイル',
  user: '利用者が入力した値',
};

export interface LawRow {
  from: string;
  general: number;
  building: number;
  introduced_on?: string;
  transition?: string;
}

export interface LawTable {
  format: string;
  schema: number;
  id: string;
  serial: number;
  issued_on: string;
  checked_on: string;
  kind?: 'correction';
  note: string;
  amounts: Record<LawAmountKey, LawRow[]>;
}

const INTRODUCED = '2026-09-24';
const TRANSITION_2025 = 'この改正（令和6年政令第366号）の経過措置は罰則だけのため、施行日以降は契約日にかかわらずこの額で判断します。';

function row(from: string, general: number, building: number): LawRow {
  const r: LawRow = { from, general, building, introduced_on: INTRODUCED };
  if (from >= '2025-02-01') r.transition = TRANSITION_2025;
  return r;
}

/** Raw as written into the application; the validated form is `BUILTIN_LAW_TABLE` in the law-amounts module. */
export const BUILTIN_LAW_TABLE_SOURCE: LawTable = {
  format: LAW_DATA_FORMAT,
  schema: 1,
  id: 'builtin-2025-02-01',
  serial: 1,
  issued_on: '2026-09-24',
  checked_on: '2026-09-11',
  note: 'アプリに入っている基準額。現行額は令和6年政令第366号（令和7年2月1日施行）。改正前の額は令和4年の政令改正（令和5年1月1日施行）による。附則の経過措置は罰則のみ＝施行日以降は契約日にかかわらず新しい額で判断する。',
  amounts: {
    ledger_total: [row('2023-01-01', 45_000_000, 70_000_000), row('2025-02-01', 50_000_000, 80_000_000)],
    special_contractor_total: [row('2023-01-01', 45_000_000, 70_000_000), row('2025-02-01', 50_000_000, 80_000_000)],
    exclusive_amount: [row('2023-01-01', 40_000_000, 80_000_000), row('2025-02-01', 45_000_000, 90_000_000)],
    exclusive_exception_amount: [row('2024-12-13', 100_000_000, 200_000_000)],
    specific_specialty_amount: [row('2023-01-01', 40_000_000, 40_000_000), row('2025-02-01', 45_000_000, 45_000_000)],
    minor_work: [row('1900-01-01', 5_000_000, 15_000_000)],
  },
};
