import { expect, test } from 'vitest';
import { companyDeleteMessage } from './company_delete_message';

const BACKUP = '削除の直前の状態は自動バックアップに残ります（［設定とデータ］→［バックアップと復元］から戻せます）。';
const RETIRE = '辞めた人だけを一覧から外したいときは、会社ではなく作業員の［編集］で［退職日］を入れてください（記録は残ります）。';

test.each([
  [undefined, ['「甲建設」を削除しますか？', '', '所属する作業員・資格・現場への登録情報も全て削除されます。', '', BACKUP]],
  [
    { workers: 0, qualifications: 0, requests: 0, assignedProjects: 0 },
    ['「甲建設」を削除しますか？', '', 'この会社に所属する作業員・資格・提出依頼はありません。', '', BACKUP],
  ],
  [
    { workers: 3, qualifications: 0, requests: 2, assignedProjects: 1 },
    [
      '「甲建設」を削除しますか？',
      '',
      '一緒に削除されるもの: 作業員 3名・提出依頼 2件',
      '1件の工事の現場への登録から外れます（持込機械・車両などの記録は残り、持ち込んだ会社は未指定になります）。',
      '',
      RETIRE,
      '',
      BACKUP,
    ],
  ],
  [{ workers: 0, qualifications: 4, requests: 0, assignedProjects: 0 }, ['「甲建設」を削除しますか？', '', '一緒に削除されるもの: その資格 4件', '', BACKUP]],
])('impact %o', (impact, lines) => {
  expect(companyDeleteMessage('甲建設', impact).split('\n')).toEqual(lines);
});
