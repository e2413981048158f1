// Texts of the file viewer.

export const VIEWER_TEXTS = {
  close: '閉じる',
  loading: '読み込んでいます…',
  unsupported: 'この形式はアプリの中では表示できません。保存場所のファイルを開いてください。',
  copyPath: '保存場所をコピー',
  savedAt: '保存場所：',
  permission:
    'このファイルの場所を読む許可がありません（アプリを起動し直すと、前に選んだフォルダの許可は外れます）。工事の［保管］タブで工事フォルダを選び直すか、保存場所のファイルを直接開いてください。',
} as const;

const PERMISSION_WORDS = /forbidden|not allowed|scope|permission|denied/i;

/** The text shown when the file could not be read. */
export function readFailureText(message: string): string {
  if (PERMISSION_WORDS.test(message)) return VIEWER_TEXTS.permission;
  return `ファイルを読めませんでした（移動・削除された可能性があります）: ${message}`;
}

export function pdfFailureText(message: string): string {
  return `PDFを表示できませんでした（壊れているか、パスワードが掛かっている可能性があります）: ${message}`;
}
