import { describe, expect, test } from 'vitest';
import type { RequestAttachmentRecord } from '../../data/records';
import {
  expiryRemark,
  headerTexts,
  itemGroups,
  noteLine,
  placeholderText,
  reasonTexts,
  reasonToStore,
  sortRecords,
  typedExpiry,
  visibleItems,
  type ItemStatus,
  type TableItem,
} from './request_items_view';

function item(key: string, docTitle: string, status: ItemStatus, note = ''): TableItem {
  return {
    key,
    docKey: 'd',
    docTitle,
    target: `対象${key}`,
    title: '写し',
    detail: '',
    expiry: '',
    status,
    note,
    expiryDate: '',
    receivedAt: '',
    fileCount: 0,
  };
}

const mixed = [
  item('a', '資格者証', 'received'),
  item('b', '資格者証', 'waived', 'この方は玉掛けをしない'),
  item('c', '資格者証', 'pending'),
  item('d', '健康診断', 'rejected', '写しが読めません'),
  item('e', '健康診断', 'pending'),
];

describe('filter and groups', () => {
  test.each([
    ['all pending, filter on: every item stays', ['pending', 'pending', 'pending'], true, 3],
    ['mixed, filter on: received and waived leave', ['received', 'waived', 'pending', 'rejected'], true, 2],
    ['mixed, filter off: all stay', ['received', 'waived', 'pending', 'rejected'], false, 4],
  ] as const)('%s', (_, statuses, onlyOpen, shown) => {
    const list = statuses.map((s, i) => item(String(i), 'x', s));
    expect(visibleItems(list, onlyOpen)).toHaveLength(shown);
  });

  test('groups keep first-seen order; counts leave waived items out of the total and run over the whole group while filtered', () => {
    const shown = visibleItems(mixed, true);
    const groups = itemGroups(mixed, shown);
    expect(groups.map((g) => [g.docTitle, g.items.map((i) => i.key), g.summary])).toEqual([
      ['資格者証', ['c'], '受領 1／2（対象外 1）'],
      ['健康診断', ['d', 'e'], '受領 0／2'],
    ]);
  });

  test('header: total and badges in the order received, pending, rejected, waived', () => {
    expect(headerTexts(mixed)).toEqual({
      total: '書類・写し 5件',
      badges: [
        { status: 'received', text: '受領 1' },
        { status: 'pending', text: '未提出 2' },
        { status: 'rejected', text: '不備（出し直し） 1' },
        { status: 'waived', text: '対象外 1' },
      ],
    });
  });
});

describe('texts that differ for the prime', () => {
  test('placeholder rows and reason lines', () => {
    expect(placeholderText(true)).toBe('対象（技術者など）が決まると、1件ずつの行に分かれます');
    expect(placeholderText(false)).toBe('対象（作業員・再下請先など）が返送されると、1件ずつの行に分かれます');
    expect(reasonTexts('rejected', true).label).toBe('不備の内容（出し直す理由の記録）');
    expect(reasonTexts('rejected', false).label).toBe('不備の内容（相手に伝えます）');
    expect(reasonTexts('waived', true).placeholder).toBe('例: 専門技術者を置かない工事');
    expect(reasonTexts('waived', false).placeholder).toBe('例: この方は玉掛けの作業をしない');
  });

  test('note line by status', () => {
    expect(noteLine(mixed[3])).toBe('不備の内容：写しが読めません');
    expect(noteLine(mixed[1])).toBe('理由：この方は玉掛けをしない');
    expect(noteLine(mixed[0])).toBe('');
  });
});

describe('typed values', () => {
  test.each([
    ['', null],
    ['   ', null],
    ['　\t', null],
    ['  理由  ', '理由'],
  ])('reason %j → %j', (typed, stored) => {
    // Blank and white-space reasons (full-width space included) cannot be confirmed.
    expect(reasonToStore(typed)).toBe(stored);
  });

  test.each([
    ['', ''],
    ['2027-3-31', '2027-03-31'],
    ['令和9年3月31日', '2027-03-31'],
    ['２０２７－０３－３１', '2027-03-31'],
    ['2027-02-30', null],
    ['来月末', null],
  ])('expiry %j → %j', (typed, stored) => {
    expect(typedExpiry(typed)).toBe(stored);
  });

  test.each([
    ['2026-05-31', '※期限切れ'],
    ['2026-06-01', '※本日満了'],
    ['2026-06-20', '※19日後に満了'],
    ['2026-12-31', ''],
    ['', ''],
  ])('expiry remark of %s on 2026-06-01 → %j', (date, remark) => {
    expect(expiryRemark(date, '2026-06-01')).toBe(remark);
  });
});

test('records: by item key, those without one apart', () => {
  const rec = (id: number, item_key: string) => ({ id, item_key, file_name: `${id}.pdf` }) as RequestAttachmentRecord;
  const sorted = sortRecords([rec(1, 'a'), rec(2, ''), rec(3, 'a'), rec(4, 'b'), rec(5, ' ')]);
  expect([...sorted.byItem].map(([k, v]) => [k, v.map((r) => r.id)])).toEqual([
    ['a', [1, 3]],
    ['b', [4]],
  ]);
  expect(sorted.older.map((r) => r.id)).toEqual([2, 5]);
});
