// Advice shown for recognisable failures; the first pattern that matches the
// error text decides. The first five recognise the operating system's error
// numbers (as the host and its plugins append them), their English wordings and
// the file-system plugin's scope refusal; then SQLite's texts; then the
// browser's JSON parse errors.
export const ERROR_ADVICE: readonly (readonly [RegExp, string])[] = [
  [
    /os error 32\b|sharing violation|being used by another process/i,
    'ファイルがほかのアプリ（PDF の表示ソフトや Excel など）で開かれているため書き込めません。そのファイルを閉じてから、もう一度お試しください。',
  ],
  [
    /os error 112\b|not enough space|no space left|disk full/i,
    '保存先の空き容量が足りません。空きのある場所を選ぶか、不要なファイルを片付けてから、もう一度お試しください。',
  ],
  [
    /os error 5\b|access is denied|permission denied|\bEPERM\b|\bEACCES\b/i,
    'この場所には書き込む許可がありません。デスクトップやドキュメントなど、別の場所を選んでもう一度お試しください。',
  ],
  [
    /os error (2|3)\b|cannot find the (path|file)|no such file or directory|\bENOENT\b/i,
    'ファイルまたはフォルダが見つかりません。移動・削除されていないか確かめ、場所を選び直してください。',
  ],
  [/forbidden path|not allowed|\bscope\b/i, 'この場所はアプリから読み書きできません。デスクトップ・ドキュメント・ダウンロードのいずれかを選び直してください。'],
  [/database is locked|SQLITE_BUSY/i, 'データの保存が混み合っています。少し待ってから、もう一度お試しください。'],
  [/FOREIGN KEY constraint failed/i, 'ほかのデータとつながっているため、この操作はできませんでした。画面を開き直してから、もう一度お試しください。'],
  [/UNIQUE constraint failed/i, '同じ内容がすでに登録されています。一覧を確かめてください。'],
  [
    /Unexpected end of JSON input|Unexpected token .* in JSON|is not valid JSON|JSON\.parse/i,
    'ファイルの中身を読み取れませんでした（形式が壊れているか、別の種類のファイルです）。元のファイルを確かめてください。',
  ],
];
