// Paths refused before they travel to the host, with the host's own kind of
// sentence, by every client that sends one (files, dialogs, joins): half a
// character cannot be encoded for the host at all (it would answer with a
// message about its request, not about the path), and a path longer than the
// host takes would not fit in the request head of a file write.

/** Longest path the host accepts, in UTF-8 bytes (the host's own limit). */
const MAX_PATH_BYTES = 4095;

/** A path holding half of a character (an unpaired surrogate): no system can name such a file. */
export const BROKEN_PATH_TEXT = 'ファイルの場所（パス）に壊れた文字があるため読み書きできません（ファイル名を付け直してください）';

/** The host's own refusal of a long path, given here where the path would not reach it whole. */
export function pathTooLongText(bytes: number): string {
  return `パスが長すぎます（${bytes} バイト）`;
}

/** Refuses a path (or a piece of one) holding half a character. */
export function wholeCharacters(path: string): string {
  if (/\p{Cs}/u.test(path)) throw new Error(BROKEN_PATH_TEXT);
  return path;
}

/** The path, refused here with the host's sentence where it could not travel. */
export function checkedPath(path: string): string {
  wholeCharacters(path);
  const bytes = new TextEncoder().encode(path).length;
  if (bytes > MAX_PATH_BYTES) throw new Error(pathTooLongText(bytes));
  return path;
}
