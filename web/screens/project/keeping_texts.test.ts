import { describe, expect, it } from 'vitest';
import { storedHandoverDate, unboundTail } from './ProjectKeepingTab';
import { photoLine } from './SitePhotosPicker';

describe('keeping tab texts', () => {
  it.each([
    ['2024-02-29', '2024-02-29'],
    [' 令和6年2月29日 ', '2024-02-29'],
    ['2024/2/9', '2024-02-09'],
    ['来年の春', '来年の春'],
    ['2024-02-30', '2024-02-30'],
    ['   ', ''],
  ])('handover typed %j is stored as %j', (typed, stored) => {
    expect(storedHandoverDate(typed)).toBe(stored);
  });

  it.each([
    [0, ''],
    [[], ''],
    [2, '。綴じられなかったファイル 2件（表紙に一覧）'],
    [['a', 'b', 'c'], '。綴じられなかったファイル 3件（表紙に一覧）'],
  ] as const)('unbound %j gives %j', (unbound, tail) => {
    expect(unboundTail(unbound)).toBe(tail);
  });

  it('a photo line names the scene, the title or 題なし, and the day taken', () => {
    expect(photoLine({ scene: '朝礼', title: '', taken_at: '2026-05-20T08:15:00' })).toBe('朝礼 ／ 題なし ／ 2026-05-20');
    expect(photoLine({ scene: '新規入場者教育', title: '教育風景', taken_at: '2026-05-21' })).toBe('新規入場者教育 ／ 教育風景 ／ 2026-05-21');
  });
});
