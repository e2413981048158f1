// The alert kinds with their thresholds in days, and the instructions shown
// for each level.

export type AlertTargetType =
  'qualification' | 'health_check' | 'license' | 'insurance' | 'keizai_shinsa' | 'ccus_card' | 'vehicle' | 'submission' | 'received_copy' | 'machine';

export interface AlertTargetTypeDef {
  target_type: AlertTargetType;
  label: string;
  red_threshold_days: number;
  yellow_threshold_days: number;
}

export const ALERT_TARGET_TYPES: readonly AlertTargetTypeDef[] = [
  { target_type: 'qualification', label: '資格更新', red_threshold_days: 30, yellow_threshold_days: 90 },
  { target_type: 'health_check', label: '健康診断', red_threshold_days: 14, yellow_threshold_days: 60 },
  { target_type: 'license', label: '建設業許可', red_threshold_days: 45, yellow_threshold_days: 120 },
  { target_type: 'insurance', label: '保険・建退共', red_threshold_days: 30, yellow_threshold_days: 60 },
  { target_type: 'keizai_shinsa', label: '経営事項審査', red_threshold_days: 30, yellow_threshold_days: 120 },
  { target_type: 'ccus_card', label: 'CCUS技能者カード', red_threshold_days: 30, yellow_threshold_days: 90 },
  { target_type: 'vehicle', label: '車両（車検・保険・免許）', red_threshold_days: 30, yellow_threshold_days: 60 },
  { target_type: 'submission', label: '提出依頼（返送・不足）', red_threshold_days: 3, yellow_threshold_days: 7 },
  { target_type: 'received_copy', label: '受け取った写し（保険証券など）', red_threshold_days: 30, yellow_threshold_days: 60 },
  { target_type: 'machine', label: '機械（自主検査・検査証・保険）', red_threshold_days: 30, yellow_threshold_days: 60 },
];

export const START_PROCEDURE_LABEL = '手続きを始める時期';

export type StandardAlertType = Exclude<AlertTargetType, 'submission' | 'received_copy'>;

/** Red instructions: overdue, due today, and otherwise (one text when the kind has no variants). */
export const RED_ACTIONS: Readonly<Record<StandardAlertType, { overdue: string; today: string; soon: string }>> = {
  qualification: {
    overdue: '資格期限切れ！講習申込を即座に行ってください',
    today: '資格の有効期限は本日までです。更新状況を至急確認してください',
    soon: '資格の有効期限が迫っています！講習申込を至急行ってください',
  },
  health_check: {
    overdue: '健康診断の期限超過！受診予約を至急行ってください',
    today: '健康診断の有効期限は本日までです。受診状況を至急確認してください',
    soon: '健康診断の有効期限が迫っています！受診予約を至急行ってください',
  },
  license: same('建設業許可の更新手続き期限が迫っています！行政書士に相談を'),
  insurance: same('保険関連の手続き期限が迫っています！即対応してください'),
  keizai_shinsa: same('決算後の経営事項審査の受審期限が迫っています！行政書士に相談してください'),
  ccus_card: same('CCUS技能者カードの有効期限切れ間近！更新しないと就業履歴を蓄積できません'),
  vehicle: same('車検・保険・運転免許の満了が迫っています！切れた車両は現場に乗り入れできません'),
  machine: same('機械の自主検査・検査証・保険の期限が迫っています！期限切れの機械は使えません'),
};

function same(text: string): { overdue: string; today: string; soon: string } {
  return { overdue: text, today: text, soon: text };
}

export const YELLOW_ACTIONS: Readonly<Record<StandardAlertType, string>> = {
  qualification: '資格更新の講習申込を開始してください（受講まで1〜2ヶ月）',
  health_check: '健康診断の予約を入れてください（予約〜受診まで数週間）',
  license: '建設業許可更新の準備を開始してください（申請〜許可まで30〜45日）',
  insurance: '保険料申告・更新の準備を始めてください',
  keizai_shinsa: '決算後速やかに経営事項審査の準備を開始してください（公共工事の入札参加に必要）',
  ccus_card: 'CCUS技能者カードの更新申請を行ってください（申請〜カード到着まで日数がかかります）',
  vehicle: '車検の予約・保険の継続・免許の更新を始めてください（更新後は工事・通勤用車両届を出し直し）',
  machine: '年次の自主検査の予約・検査証の更新・保険の継続を手配してください',
};

export const GREEN_ACTION = '期限に余裕があります。計画的に対応してください';

export const REQUEST_ACTIONS = {
  incompleteOverdue: '提出期限を過ぎても不足が残っています。工事の［提出］タブの「催促」で、不足分だけの再提出のお願いを出して記録してください',
  incomplete: '不足があります。工事の［提出］タブの「催促」で再提出のお願いを出し、届いたら取り込み直すか明細で受け取ってください',
  overdue: '提出期限を過ぎましたが返送がありません。工事の［提出］タブの「催促」で依頼先に連絡し、記録してください',
  waiting: '返送を待っています',
  soon: '提出期限が近づいています。返送の予定を依頼先に確かめてください',
} as const;

export const COPY_ACTIONS = {
  overdue: '写しの有効期限が切れています。更新後の写しを受け取り、記録し直してください',
  red: '写しの有効期限が迫っています。更新後の写しを依頼してください',
  green: '期限に余裕があります',
} as const;
