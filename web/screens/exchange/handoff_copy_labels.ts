import { ui, type UiText } from '../../core/terminology';
// Labels of the received-copies panel.

export const COPIES_TEXTS = {
  note: '写しを受け取っても資格は登録されません。資格の追加は内容を確かめてから行ってください。',
  none: '受け取った写しはありません。',
  open: '開く',
  remove: '外す',
  takenAt: '撮影日：',
  expiry: ' ／ 有効期限：',
  confirmTitle: '書類の写しを外す',
  confirmMessage: 'この対象から写しの記録を外します。保存済みのファイルとPellumoの原本は残ります。',
  removed: '書類の写しを外しました',
} as const;

export function copiesHeading(count: number): string {
  return `書類の写し（Pellumoから受領・${count}枚）`;
}
export function copiesLoadFailed(error: string): UiText {
  return ui`書類の写しを読めません: ${error}`;
}
export function copyRemoveFailed(error: string): UiText {
  return ui`写しを外せません: ${error}`;
}

/**
 * The page label of each copy: among the listed copies of the same item,
 * sorted by id, "1枚" for a lone copy, else "{k}枚目／全{n}枚".
 */
export function copyPageLabels(copies: readonly { id: number; item_id: string }[]): Map<number, string> {
  const byItem = new Map<string, number[]>();
  for (const c of copies) {
    const ids = byItem.get(c.item_id) ?? [];
    ids.push(c.id);
    byItem.set(c.item_id, ids);
  }
  const labels = new Map<number, string>();
  for (const ids of byItem.values()) {
    ids.sort((a, b) => a - b);
    ids.forEach((id, i) => labels.set(id, ids.length === 1 ? '1枚' : `${i + 1}枚目／全${ids.length}枚`));
  }
  return labels;
}
