// The three questions the project form asks about a project's conditions.
// The effects that name amounts are read from the law amounts in force each
// time they are read, so a loaded law-data update shows at once.
import { amountOf } from '../../rules/law_amounts';
import { currentLawAmounts } from '../../rules/law_data';
import { formatAmountShort } from '../../rules/law_format';
import type { LawAmountKey } from '../../rules/law_table';

export interface DecisionQuestion {
  readonly question: string;
  readonly yes: string;
  readonly no: string;
  /** What the answer changes; computed on every read where it names an amount. */
  readonly effect: string;
  readonly examples: readonly string[];
  readonly basis: string;
}

function amounts(key: LawAmountKey): { general: string; building: string } {
  const a = amountOf(currentLawAmounts(), key);
  return { general: formatAmountShort(a.general), building: formatAmountShort(a.building) };
}

export const PUBLIC_WORKS_QUESTION: DecisionQuestion = {
  question: '発注者は、国・都道府県・市区町村などですか？',
  yes: 'はい（公共工事）',
  no: 'いいえ（民間工事）',
  effect: '公共工事なら、下請契約を1件でも結ぶと、金額にかかわらず施工体制台帳が必要になります。',
  examples: [
    '国（各省庁やその出先機関）が発注する工事',
    '都道府県・市区町村が発注する工事',
    '法律で定められた特殊法人等が発注する工事（当たるかは発注者に確かめてください）',
  ],
  basis: '公共工事の入札及び契約の適正化の促進に関する法律 第2条・第15条',
};

export const BUILDING_ICHISHIKI_QUESTION: DecisionQuestion = {
  question: '元請として請けた工事は、建築一式工事ですか？',
  yes: 'はい（建築一式工事）',
  no: 'いいえ（専門工事・土木など）',
  get effect(): string {
    const { general, building } = amounts('ledger_total');
    return `施工体制台帳が必要になる金額が変わります（建築一式工事は ${building}、それ以外は ${general}）。`;
  },
  examples: [
    '建物を建てる工事を、全体の企画・調整をしながらまとめて請けた（新築・増改築など）→ はい',
    '内装・電気・管・とび・土工など、専門の工事だけを請けた → いいえ',
    '道路・橋・造成などの土木の工事 → いいえ',
  ],
  basis: '建設業法 別表第一・同法施行令 第7条の4',
};

export const IMPORTANT_FACILITY_QUESTION: DecisionQuestion = {
  question: '公共性のある施設・工作物や、多くの人が使う建物の工事ですか？',
  yes: 'はい（下の例に当たる）',
  no: 'いいえ（個人の一戸建て住宅など）',
  get effect(): string {
    const { general, building } = amounts('exclusive_amount');
    return `請負代金が ${general}（建築一式工事は ${building}）以上のとき、技術者を現場ごとに専任で置く必要があるかの判定に使います。`;
  },
  examples: [
    '国・地方公共団体が注文者の工事（施設・工作物の種類を問いません）',
    '鉄道・道路・橋・護岸・堤防・ダム・飛行場・港湾・上下水道、電気やガスの事業用施設',
    '学校、図書館・美術館・博物館、病院・診療所、社会福祉施設、事務所、ホテル・旅館',
    '共同住宅・寄宿舎、工場・倉庫、市場・百貨店、集会場・公会堂、神社・寺院・教会 など',
    '個人が注文する一戸建て住宅は、この一覧に含まれません',
  ],
  basis: '建設業法 第26条第3項・同法施行令 第15条・第27条',
};
