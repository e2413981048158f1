// Every text the restore shows. {aborted} ends the refusals that changed nothing.

export const RESTORE_ABORTED_TEXT = '復元をやめました（今のデータは変えていません）。';

const A = RESTORE_ABORTED_TEXT;

/** 「{label}」の{n}件目 */
export function rowRef(label: string, position: number): string {
  return `「${label}」の${position}件目`;
}

export const RESTORE_TEXTS = {
  unreadableFile: `バックアップのファイルを読めませんでした（形式が違うか、壊れています）。${A}`,
  notABackup: `このファイルには Calverond のバックアップが入っていません。${A}`,
  notATable: (label: string) => `バックアップの「${label}」が表になっていません。${A}`,
  schemaUnreadable: (error: string) => `今のデータベースの形を読めなかったため、${A}（${error}）`,
  unreadableRow: (row: string) => `バックアップの${row}が読めません。${A}`,
  unknownColumn: (label: string, key: string) =>
    `バックアップの「${label}」に、この版に無い項目（${Array.from(key).slice(0, 40).join('')}）があります。新しい版の Calverond で作ったバックアップかもしれません。${A}`,
  badRowId: (row: string, column: string) => `バックアップの${row}の番号（${column}）が正しくありません。${A}`,
  missingRequired: (row: string, column: string) => `バックアップの${row}に、必ず要る項目（${column}）がありません。${A}`,
  numberOutOfRange: (row: string, column: string) => `バックアップの${row}の項目（${column}）の数が大きすぎて扱えません。${A}`,
  brokenText: (row: string, column: string) => `バックアップの${row}の項目（${column}）に、壊れた文字があります。${A}`,
  nothingToRestore: `このファイルには戻せるデータが入っていません。${A}`,
  preBackupFailed: (error: string) => `戻す前の控えを保存できなかったため復元を中止しました（既存データは変更していません）: ${error}`,
  flagFailed: (error: string) => `復元の準備（目印の書き込み）ができなかったため、${A}（${error}）`,
  stateUnknown: (error: string) =>
    `復元できませんでした（${error}）。データの状態を確かめられませんでした。Calverond を閉じて開き直し、データを確かめてください（違っていれば［設定とデータ］→［バックアップと復元］の「復元する前」の控えから戻せます）。`,
  undone: '復元できませんでした。データは復元する前のままです（途中までの変更は取り消しました）。',
  undoneForeignKey: (error: string) => `バックアップの中に、入っていない会社・作業員・工事を指す記録があります（${error}）`,
  undoneDuplicate: (error: string) => `バックアップの中に、同じ番号や同じ組み合わせの記録が重なっています（${error}）`,
  undoneOther: (error: string) => `（${error}）`,
  committedUnconfirmed: (error: string) =>
    `復元の結果を確かめられませんでした（${error}）。データを確かめてください（違っていれば［設定とデータ］→［バックアップと復元］の「復元する前」の控えから戻せます）。`,
  failedGeneric: (error: string) => `復元できませんでした。${A}（${error}）`,
  failedPlain: `復元できませんでした。${A}`,
  restoredPrefix: '復元しました: ',
  restoredEmpty: '復元しました（バックアップの表は、どれも空でした）。',
  keptTables: (labels: string) =>
    `今のままにした表（このバックアップに入っていないため、入れ替えていません）: ${labels}。古い版のバックアップには、あとから増えた表が入っていません。`,
  orphansRemoved: (parts: string) =>
    `今のままにした表のうち、戻した後には無い工事などにつながっていた記録を消しました: ${parts}（消す前の状態は［バックアップと復元］の「復元する前」から戻せます）。`,
} as const;

/** The detail added to the "undone" text for a batch that SQLite refused. */
export function undoneDetail(error: string): string {
  if (error.toUpperCase().includes('FOREIGN KEY')) return RESTORE_TEXTS.undoneForeignKey(error);
  if (error.includes('UNIQUE') || error.includes('PRIMARY KEY')) return RESTORE_TEXTS.undoneDuplicate(error);
  return RESTORE_TEXTS.undoneOther(error);
}
