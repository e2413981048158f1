// Texts of the import of received documents, shown as written.
import { joinUi, ui, wording, type UiText } from '../core/terminology';

export const REQUEST_NOT_FOUND_TEXT = '提出依頼が見つかりません';
export const NOTHING_TO_IMPORT = '取込対象を選択してください';
export const SEVERAL_REGISTERED_FOR_GROUP = '同じ会社としてまとめた表記に複数の登録会社があります。表記ごとに分けてください';
export const COPY_WITHOUT_ITEM = '写しの書類種類と受領する明細を選んでください';
export const UNKNOWN_FORM_ENABLED = '不明な様式は取込対象から外してください';
export const FOLDER_CANCELLED = '工事フォルダの選択を中止しました';
export const FOLDER_CANCELLED_RECEIPT = '工事フォルダの選択を中止しました。登録していません';
export const ITEM_NOT_OFFERED = '受領する明細が見つかりません。確認画面で明細を選び直してください';
export const STORED_FILE_MISSING = '保存済みのファイルを確認できません。工事フォルダを確認してください';
export const IMPORT_FAILED = '取込に失敗しました';
export const BLANK_RETURN_NOTE = '該当なし（空で返送）';
export const UNREVIEWED_NOTE = '値は未確認';
export const INTAKE_SHEET_TITLE = '入力用シート';
export const CHOICES_DISAGREE = '同じ会社の登録先の選択が一致していません';
export const SAME_NAME_EXISTS = '同じ名前の登録会社があります。同じ会社なら候補を選び、別会社なら名前を区別してください';
export const CANDIDATE_CHANGED = '候補の登録会社が変わりました。会社を選び直してください';
export const SEVERAL_SAME_KEY = '同じ表記の登録会社が複数あります。表記ごとに分けて確認してください';
export const APPROVE_EXISTING_REQUEST = '既存の依頼へ取り込むことを確認してください';
export const STRUCTURE_UNCONFIRMED = '登録した会社の施工体制を確認できません';
export const RECEIPT_PREVIEW_TARGET = '取込先を確認';
export const PRIME_UNREGISTERED = '元請（未登録）';
export const SOURCE_FILE_UNREADABLE = '受け取ったファイルを読めません。移動・削除されていないか確認してください';
export const SHEET_CHOICES_NOT_SAVED = '分類を保存できません';

/** How many entries a refusal names before it counts the rest. */
export const NAMED_ENTRIES = 3;

/** A refusal that names the files it is about: up to three, then 「ほか{n}件」. */
export function namingEntries(text: string, entries: readonly { filename?: string; path?: string }[]): UiText {
  const names = entries.map((e) => (e.filename ?? '').trim() || (e.path ?? '').split(/[\\/]/).pop() || '');
  const shown = names.slice(0, NAMED_ENTRIES).join('、');
  const rest = names.length - NAMED_ENTRIES;
  return joinUi([wording(text), ui`（${shown}${rest > 0 ? `ほか${rest}件` : ''}）`]);
}

/**
 * A company group that was not taken in: nothing of it was kept, with the
 * reason, and the placed files that could not be removed again (named).
 */
export function groupNotImported(name: string, reason: string, leftOver: readonly string[]): string {
  const left = leftOver.length > 0 ? `。置いたファイルを消せなかったため残っています：${leftOver.join('、')}` : '';
  return `${name}：何も取り込んでいません（${reason}${left}）`;
}
