import { describe, expect, it } from 'vitest';
import type { RestoreResult } from './restore';
import { restoreResultMessage } from './restore_result';

const base: RestoreResult = { success: true, tables: {}, errors: [], keptTables: [], orphansRemoved: {} };

describe('restoreResultMessage', () => {
  it.each<[string, Partial<RestoreResult>, ReturnType<typeof restoreResultMessage>]>([
    ['a failure with its message', { success: false, errors: ['だめでした。'] }, { message: 'だめでした。', type: 'error', details: [] }],
    [
      'a failure without message',
      { success: false },
      { message: '復元できませんでした。復元をやめました（今のデータは変えていません）。', type: 'error', details: [] },
    ],
    ['a plain success', { tables: { companies: 2, workers: 10 } }, { message: '復元しました: 会社 2件、作業員 10件', type: 'success', details: [] }],
    ['a backup whose tables were all empty', { tables: {} }, { message: '復元しました（バックアップの表は、どれも空でした）。', type: 'success', details: [] }],
    [
      'an older backup with kept tables and removed orphans',
      { tables: { projects: 1 }, keptTables: ['pellumo_handoffs', 'pellumo_project_links'], orphansRemoved: { pellumo_project_links: 3 } },
      {
        message: '復元しました: 工事 1件',
        type: 'warning',
        details: [
          '今のままにした表（このバックアップに入っていないため、入れ替えていません）: Pellumoの受領記録・Pellumoの工事対応表。古い版のバックアップには、あとから増えた表が入っていません。',
          '今のままにした表のうち、戻した後には無い工事などにつながっていた記録を消しました: Pellumoの工事対応表 3件（消す前の状態は［バックアップと復元］の「復元する前」から戻せます）。',
        ],
      },
    ],
  ])('%s', (_, result, expected) => {
    expect(restoreResultMessage({ ...base, ...result })).toEqual(expected);
  });
});
