import { describe, expect, it } from 'vitest';
import { checkFixedItems, FIXED_ITEMS_TEXTS } from './fixed_items_rules';

const row = (content: string) => ({ category: '安全管理', content, responsible: '', schedule: '' });

describe('checkFixedItems', () => {
  it.each([
    [
      'blank rows and items dropped',
      [row('KY活動'), row('  '), row('点検')],
      ['朝礼', '', ' '],
      { ok: true, plan: [row('KY活動'), row('点検')], items: ['朝礼'] },
    ],
    ['no plan row left', [row(' ')], ['朝礼'], { ok: false, error: FIXED_ITEMS_TEXTS.noneLeft }],
    ['no item left', [row('点検')], [''], { ok: false, error: FIXED_ITEMS_TEXTS.noneLeft }],
    [
      '13 plan rows',
      Array.from({ length: 13 }, (_, i) => row(`項目${i}`)),
      ['朝礼'],
      { ok: false, error: '1頁様式のため、実施項目は最大12行・教育項目は最大12行までです' },
    ],
    ['13 items', [row('点検')], Array.from({ length: 13 }, (_, i) => `教育${i}`), { ok: false, error: FIXED_ITEMS_TEXTS.tooMany }],
    ['12 of each pass', Array.from({ length: 12 }, (_, i) => row(`項目${i}`)), Array.from({ length: 12 }, (_, i) => `教育${i}`), { ok: true }],
  ] as const)('%s', (_, plan, items, expected) => {
    expect(checkFixedItems(plan, items)).toMatchObject(expected);
  });
});
