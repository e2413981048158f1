import { describe, expect, it } from 'vitest';
import { workerSavedMessage } from './worker_options';

const LONG = '。退職日が入っているため一覧から外れました（記録は残っています。［退職者も表示］で出せます）';

describe('workerSavedMessage', () => {
  it.each([
    [true, '', false, '作業員情報を更新しました'],
    [false, null, false, '作業員を登録しました'],
    [true, '2025-03-31', false, `作業員情報を更新しました${LONG}`],
    [false, 'R7.3.31', false, `作業員を登録しました${LONG}`],
    [true, '2025-03-31', true, '作業員情報を更新しました'],
    [true, '  ', false, '作業員情報を更新しました'],
    [true, '2026-12-31', false, '作業員情報を更新しました'],
  ])('editing %s, retired %s, shown %s', (editing, retired, shown, text) => {
    expect(workerSavedMessage(editing, retired, shown, '2026-04-01')).toBe(text);
  });
});
