// What the request items table shows: the filter, the document groups and
// their counts, the texts that differ for the prime's own attachments, and
// the received-file records sorted to their items.
import { expiryNote, normalizeDate } from '../../data/dates';
import type { RequestAttachmentRecord } from '../../data/records';
import { countItemStatuses, groupItemsByDoc, ITEM_STATUS_LABELS, type ItemWithState } from '../../rules/request_items';
import { ui, type UiText } from '../../core/terminology';

export type ItemStatus = ItemWithState['status'];
export type TableItem = ItemWithState;

/** The prime's own ledger attachments are kept under a request id of this prefix. */
export function isPrimeRequestId(requestId: string): boolean {
  return requestId.startsWith('prime-');
}

export const EMPTY_ITEMS_TEXT = '書類・写しで受け取るものは、いまはありません（入力用シートで回収するものだけです）。';
export const ONLY_OPEN_LABEL = 'そろっていないものだけ表示';
export const OLDER_RECORDS_HEADING = '以前の版で記録したファイル（書類ごと）';
export const OLDER_RECORDS_HINT = '有効期限はホームでも知らせます。違っていれば直し、要らなくなった記録は外してください。';
export const PAPER_ONLY_TEXT = '紙で受領（ファイルなし）';
export const EXPIRY_UNREADABLE = '有効期限の日付が読めません。YYYY-MM-DD で入力してください';

export function placeholderText(prime: boolean): string {
  return prime ? '対象（技術者など）が決まると、1件ずつの行に分かれます' : '対象（作業員・再下請先など）が返送されると、1件ずつの行に分かれます';
}

/** The order of the header's status badges. */
export const BADGE_ORDER: readonly ItemStatus[] = ['received', 'pending', 'rejected', 'waived'];

export function headerTexts(items: readonly TableItem[]): { total: string; badges: { status: ItemStatus; text: string }[] } {
  const counts = countItemStatuses(items);
  return {
    total: `書類・写し ${counts.total}件`,
    badges: BADGE_ORDER.map((status) => ({ status, text: `${ITEM_STATUS_LABELS[status]} ${counts[status]}` })),
  };
}

/** With the filter on only pending and rejected items remain. */
export function visibleItems<T extends { status: ItemStatus }>(items: readonly T[], onlyOpen: boolean): readonly T[] {
  return onlyOpen ? items.filter((i) => i.status === 'pending' || i.status === 'rejected') : items;
}

export interface ItemGroup<T> {
  docTitle: string;
  items: T[];
  /** "受領 {received}／{total − waived}" and "（対象外 {waived}）" when some are waived. */
  summary: string;
}

/** Groups by document title in first-seen order; the counts are over every item of the group, shown or not. */
export function itemGroups<T extends TableItem>(all: readonly T[], shown: readonly T[]): ItemGroup<T>[] {
  const whole = new Map(groupItemsByDoc(all).map((g) => [g.docTitle, g.items]));
  return groupItemsByDoc(shown).map((g) => {
    const counts = countItemStatuses(whole.get(g.docTitle) ?? g.items);
    const waived = counts.waived > 0 ? `（対象外 ${counts.waived}）` : '';
    return { docTitle: g.docTitle, items: g.items, summary: `受領 ${counts.received}／${counts.total - counts.waived}${waived}` };
  });
}

/** The recorded note of an item, or "". */
export function noteLine(item: Pick<TableItem, 'status' | 'note'>): string {
  if (item.note.trim() === '') return '';
  return item.status === 'rejected' ? `不備の内容：${item.note}` : `理由：${item.note}`;
}

export function receivedLine(item: Pick<TableItem, 'status' | 'receivedAt'>): string {
  return item.status === 'received' && item.receivedAt !== '' ? `受領 ${item.receivedAt.slice(0, 16)}` : '';
}

/** The remark `expiryNote` adds after the date (expired, expiring soon), or "". */
export function expiryRemark(date: string, today: string): string {
  const trimmed = date.trim();
  if (trimmed === '') return '';
  return expiryNote(trimmed, today).slice(trimmed.length).trim();
}

/** A typed expiry as it is stored: "" clears it, a date becomes "YYYY-MM-DD", anything else is refused (null). */
export function typedExpiry(text: string): string | null {
  const n = normalizeDate(text);
  return n === null ? null : n;
}

export type ReasonKind = 'rejected' | 'waived';

export interface ReasonTexts {
  label: string;
  placeholder: string;
  button: string;
  /** Shown while the reason is blank. */
  missing: string;
}

export function reasonTexts(kind: ReasonKind, prime: boolean): ReasonTexts {
  if (kind === 'rejected') {
    return {
      label: prime ? '不備の内容（出し直す理由の記録）' : '不備の内容（相手に伝えます）',
      placeholder: prime ? '例: 有効期限が切れた資格者証です／写しが読めません' : '例: 有効期限が切れた通知書です／文字が読めません',
      button: '不備にする',
      missing: '不備の内容を入れてください',
    };
  }
  return {
    label: '対象外にする理由',
    placeholder: prime ? '例: 専門技術者を置かない工事' : '例: この方は玉掛けの作業をしない',
    button: '対象外にする',
    missing: '対象外にする理由を入れてください',
  };
}

/** The reason to store, or null while it is blank. */
export function reasonToStore(text: string): string | null {
  const t = text.trim();
  return t === '' ? null : t;
}

export function backToPendingMessage(item: Pick<TableItem, 'target' | 'title'>): UiText {
  return ui`「${item.target}：${item.title}」を未提出に戻しますか？（受領の日時・不備や対象外の理由の記録は消えます。受け取ったファイルと有効期限は残ります）`;
}

export function removeRecordMessage(fileName: string, older: boolean): UiText {
  return older
    ? ui`「${fileName}」の記録を外しますか？（ファイルそのものは消しません。有効期限の知らせも出なくなります）`
    : ui`「${fileName}」をこの行から外しますか？（ファイルは工事フォルダに残ります。受領の状態は変えません。違う行に付けたときは、正しい行で受け取り直してください）`;
}

export interface SortedRecords {
  byItem: Map<string, RequestAttachmentRecord[]>;
  /** Records without an item key, kept from an older version of the system. */
  older: RequestAttachmentRecord[];
}

export function sortRecords(records: readonly RequestAttachmentRecord[]): SortedRecords {
  const byItem = new Map<string, RequestAttachmentRecord[]>();
  const older: RequestAttachmentRecord[] = [];
  for (const r of records) {
    const key = (r.item_key ?? '').trim();
    if (key === '') {
      older.push(r);
      continue;
    }
    const list = byItem.get(key);
    if (list) list.push(r);
    else byItem.set(key, [r]);
  }
  return { byItem, older };
}
