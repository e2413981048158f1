import { expect, it } from 'vitest';
import { restoreNoticeStart } from './restore_notice_text';

it.each([
  ['2025-04-01 09:30', '前回（2025-04-01 09:30）に始めた'],
  ['  2025-04-01 09:30 ', '前回（2025-04-01 09:30）に始めた'],
  ['', '前回の'],
  ['  ', '前回の'],
])('restore notice start for %j', (stamp, start) => {
  expect(`${restoreNoticeStart(stamp)}データの復元が`).toBe(`${start}データの復元が`);
});
