// The forms the system prints, with the number each has among the industry
// association's unified forms ("-" when none) and the law it follows.
import { INSPECTION_CHECKLIST_TITLES, INSPECTION_KINDS, INSPECTION_LEGAL_BASIS, POSTING_KINDS, POSTING_KIND_LABELS } from '../rules/checklist_titles';

type FormBasis = 'official-validated' | 'original';

export interface FormRegisterEntry {
  no: string;
  name: string;
  basis: FormBasis;
  legalBasis: string;
}

function entry(no: string, name: string, basis: FormBasis, legalBasis: string): FormRegisterEntry {
  return { no, name, basis, legalBasis };
}

const FIXED_FORMS: readonly FormRegisterEntry[] = [
  entry('第5号', '作業員名簿', 'official-validated', '労働安全衛生法・社会保険等の現場管理（実務標準）'),
  entry('第1号-甲', '再下請負通知書', 'official-validated', '建設業法施行規則 第14条の4'),
  entry('第3号', '施工体制台帳', 'official-validated', '建設業法 第24条の8・施行規則 第14条の2'),
  entry('-', '安全衛生計画書', 'original', '労働安全衛生法（安全衛生管理）'),
  entry('参考様式第5号', '持込機械等使用届', 'official-validated', '労働安全衛生法・安衛則（元請の機械等管理）'),
  entry('第7号', '新規入場者教育記録', 'official-validated', '労働安全衛生法 第59条・安衛則'),
  entry('第1号-甲-別紙', '一号特定技能外国人建設現場入場届出書', 'official-validated', '特定技能制度等に関する下請指導ガイドライン（国土交通省・別紙2）'),
  entry('第1号-乙', '下請業者編成表', 'official-validated', '施工体制の把握（建設業法 第24条の8 関連）'),
  entry('-', '施工体系図', 'original', '建設業法 第24条の8 第4項（掲示義務）'),
  entry('参考様式第7号', '工事・通勤用車両届', 'original', '労働安全衛生法 第30条（元請の統括管理）・自動車損害賠償保障法 第5条（自賠責の付保義務）'),
  entry(
    '第9号',
    '移動式クレーン／車両系建設機械等使用届',
    'original',
    '労働安全衛生法 第45条（定期自主検査）・クレーン等安全規則・安衛則 第155条（車両系建設機械の作業計画）',
  ),
  entry('第11号', '有機溶剤・特定化学物質等持込使用届', 'original', '有機溶剤中毒予防規則・特定化学物質障害予防規則・労働安全衛生法 第57条の2（SDS）'),
  entry('参考様式第8号', '火気使用願', 'original', '労働安全衛生規則 第2編第4章（爆発、火災等の防止）'),
  entry('-', '高年齢者就労報告書', 'original', '高年齢者の雇用の安定等に関する法律・高年齢労働者の安全と健康確保のためのガイドライン'),
  entry('-', '年少者就労報告書', 'original', '労働基準法 第57条・第61条〜第63条（年少者の年齢証明書・就業制限）'),
  entry('-', '建設業の許可票', 'original', '建設業法 第40条・施行規則 第25条・様式第29号（元請の工事現場ごとの標識）'),
  entry('-', '労災保険関係成立票', 'original', '労働保険の保険料の徴収等に関する法律施行規則 第77条・様式第25号'),
  entry('-', '作業主任者の掲示', 'original', '労働安全衛生規則 第18条（作業主任者の氏名等の周知）'),
];

const POSTING_LEGAL_BASIS = '現場の安全管理（記入式・実務様式）';

/** Eighteen fixed forms, then one per inspection checklist, then one per posting kind. */
export const FORM_REGISTER: readonly FormRegisterEntry[] = [
  ...FIXED_FORMS,
  ...INSPECTION_KINDS.map((k) => entry('-', INSPECTION_CHECKLIST_TITLES[k], 'original', INSPECTION_LEGAL_BASIS[k])),
  ...POSTING_KINDS.map((k) => entry('-', POSTING_KIND_LABELS[k], 'original', POSTING_LEGAL_BASIS)),
];
