import { expect, test } from 'vitest';
import { isReceiptRecord, sentRequestsOnly } from './record_kind';

test.each([
  [{ record_kind: 'receipt' }, true],
  [{ record_kind: 'request' }, false],
  // Rows written before receipts existed carry no kind: they are requests.
  [{ record_kind: null }, false],
  [{}, false],
  [null, false],
])('isReceiptRecord(%o) → %s', (row, expected) => {
  expect(isReceiptRecord(row)).toBe(expected);
});

test('sentRequestsOnly keeps the requests in their order and drops the receipts', () => {
  const rows = [
    { id: 1, record_kind: 'request' },
    { id: 2, record_kind: 'receipt' },
    { id: 3, record_kind: null },
  ];
  expect(sentRequestsOnly(rows).map((r) => r.id)).toEqual([1, 3]);
});
