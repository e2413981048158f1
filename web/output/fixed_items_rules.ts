// Rules of the fixed-items editor: what is kept on save and when saving is refused.
import type { SafetyPlanItem } from './form_options';
import { FIXED_ITEMS_MAX } from './safety_plan';

export const FIXED_ITEMS_TEXTS = {
  title: '定型項目の編集',
  opener: '定型項目（計画書・教育）を編集',
  explanation: 'ここで編集した内容が、安全衛生計画書・新規入場者教育記録の作成時にそのまま印字されます （自社の定型として保存・全工事共通）。',
  noticeLead: '※ 外国語を併記（EN/VI）は',
  noticeStrong: '出荷時の定型文のみ',
  noticeTail:
    '対応しています。 文言を編集・追加した行は対訳辞書と一致しないため、日本語のみで印字されます （誤訳防止のため、辞書にない文は機械的に翻訳しません）。',
  planSection: '安全衛生計画書｜実施項目',
  itemSection: '新規入場者教育記録｜教育項目',
  deleteRow: 'この行を削除',
  reset: '既定に戻す',
  resetTooltip: '出荷時の定型項目へ戻す（保存するまで確定しません）',
  save: '保存',
  cancel: 'キャンセル',
  noneLeft: '実施項目・教育項目は最低1行必要です',
  tooMany: `1頁様式のため、実施項目は最大${FIXED_ITEMS_MAX}行・教育項目は最大${FIXED_ITEMS_MAX}行までです`,
  saved: '定型項目を保存しました（以後の書類に反映されます）',
  saveFailed: '定型項目を保存できませんでした: ',
  discardTitle: '保存せずに閉じますか',
  discardMessage: '定型項目の変更が保存されていません。閉じると、変更は消えます。',
  discard: '保存せずに閉じる',
  backToEdit: '編集に戻る',
} as const;

export const PLAN_PLACEHOLDERS = { category: '安全管理', content: '実施内容', responsible: '現場代理人', schedule: '毎日' } as const;
export const PLAN_HEADINGS = ['区分', '実施内容', '担当', '頻度・時期'] as const;
export const ITEM_PLACEHOLDER = '教育項目';

export const addRowLabel = (n: number): string => `行を追加（${n}/${FIXED_ITEMS_MAX}）`;
export const addRowLimitTooltip = `1頁様式のため最大${FIXED_ITEMS_MAX}行までです`;

export type FixedItemsCheck = { ok: true; plan: SafetyPlanItem[]; items: string[] } | { ok: false; error: string };

/** Drops rows with a blank content and blank items, then refuses none left or more than the limit. */
export function checkFixedItems(plan: readonly SafetyPlanItem[], items: readonly string[]): FixedItemsCheck {
  const keptPlan = plan.filter((r) => r.content.trim() !== '').map((r) => ({ ...r }));
  const keptItems = items.filter((t) => t.trim() !== '');
  if (keptPlan.length === 0 || keptItems.length === 0) return { ok: false, error: FIXED_ITEMS_TEXTS.noneLeft };
  if (keptPlan.length > FIXED_ITEMS_MAX || keptItems.length > FIXED_ITEMS_MAX) return { ok: false, error: FIXED_ITEMS_TEXTS.tooMany };
  return { ok: true, plan: keptPlan, items: keptItems };
}
