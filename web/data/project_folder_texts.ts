// Fixed texts and limits of the project document folders.

/** Longest full path of a file we write (below Windows' 260). */
export const PATH_LIMIT = 250;
/** Longest full path of a spreadsheet file (spreadsheet programs refuse longer ones). */
export const SPREADSHEET_PATH_LIMIT = 218;
/** Longest company or document folder name. */
export const SEGMENT_MAX = 40;
/** Shortest length a folder segment is cut to. */
export const SEGMENT_MIN = 10;
/** Shortest room that must remain for a file name. */
export const NAME_MIN = 40;
/** Longest project folder path: room for two minimum segments, three separators and a minimum name. */
export const PROJECT_FOLDER_MAX = PATH_LIMIT - (2 * SEGMENT_MIN + 3 + NAME_MIN);
/** Linux (ext4 and most others) allows this many bytes of UTF-8 per name. */
export const NAME_BYTES_MAX = 255;

export const SPREADSHEET_EXTENSIONS: readonly string[] = ['xlsx', 'xlsm', 'xlsb', 'xls', 'xltx', 'xltm', 'csv'];

export const PRIME_ATTACHMENTS_FOLDER = '元請（自社）の添付書類';

export const CHOOSE_PROJECT_FOLDER_TITLE = '受け取った書類を整理するフォルダを選んでください（この中に工事のフォルダを作ります）';
export const PICK_RECEIVED_FILES_TITLE = '受け取った書類のファイルを選んでください（PDF・写真）';
export const RECEIVED_FILE_FILTERS = [
  { name: '書類（PDF・画像）', extensions: ['pdf', 'jpg', 'jpeg', 'png', 'heic', 'tif', 'tiff'] },
  { name: 'すべてのファイル', extensions: ['*'] },
];

/** The example of a shallow place fits the platform the path comes from. */
export function folderTooDeepMessage(example: string): string {
  return (
    '工事フォルダの場所が深すぎるため、書類を置くと Windows のパスの長さの上限（260文字）を超えます。' +
    `「保管」の工事フォルダを［選び直す］で、浅い場所（例: ${example}）を選んでください`
  );
}
export const WINDOWS_EXAMPLE_FOLDER = 'C:\\工事書類';
export const POSIX_EXAMPLE_FOLDER = '~/工事書類';

export function tooManySameNamesMessage(itemFolder: string): string {
  return `同じ名前のファイルが多すぎるため置けません: ${itemFolder}`;
}

export function spreadsheetPathTooLongMessage(itemFolder: string): string {
  return `表計算のファイルを置くとパスが長くなりすぎます。「保管」の工事フォルダを［選び直す］で浅い場所を選んでください: ${itemFolder}`;
}
