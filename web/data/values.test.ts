import { createHash } from 'node:crypto';
import { describe, expect, test } from 'vitest';
import { deepEqual } from './deep_equal';
import { baseName, diffBankAccounts, formatBytes, sha256Hex } from './values';

test.each([
  [0, '0 B'],
  [-5, '0 B'],
  [1, '1 B'],
  [1023, '1023 B'],
  [1024, '1.0 KB'],
  [1536, '1.5 KB'],
  [1048575, '1024.0 KB'],
  [1048576, '1.0 MB'],
  [5 * 1048576 + 104858, '5.1 MB'],
])('formatBytes(%i) → %s', (size, expected) => {
  expect(formatBytes(size)).toBe(expected);
});

test.each([
  ['C:\\書類\\名簿.pdf', '名簿.pdf'],
  ['/home/u/名簿.pdf', '名簿.pdf'],
  ['dir/sub\\file.txt', 'file.txt'],
  ['file.txt', 'file.txt'],
  ['/home/u/', '/home/u/'],
  ['', ''],
])('baseName(%s) → %s', (path, expected) => {
  expect(baseName(path)).toBe(expected);
});

test('sha256Hex matches an independent digest', async () => {
  const bytes = new TextEncoder().encode('作業員名簿 2026');
  const expected = createHash('sha256').update(bytes).digest('hex');
  expect(await sha256Hex(bytes)).toBe(expected);
  expect(await sha256Hex(bytes.buffer)).toBe(expected);
  expect(await sha256Hex(new Uint8Array(0))).toBe('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
});

describe('deepEqual', () => {
  test.each([
    [1, 1, true],
    ['a', 'a', true],
    [null, null, true],
    [null, {}, false],
    [undefined, null, false],
    [1, '1', false],
    [{ a: 1, b: [1, { c: 2 }] }, { b: [1, { c: 2 }], a: 1 }, true],
    [{ a: 1 }, { a: 1, b: undefined }, false],
    [{ a: undefined }, { b: undefined }, false],
    [[1, 2], [2, 1], false],
    [[1, 2], { 0: 1, 1: 2 }, false],
    [[], {}, false],
    [[[]], [[]], true],
    [{ a: [] }, { a: {} }, false],
  ])('deepEqual(%o, %o) → %s', (a, b, expected) => {
    expect(deepEqual(a, b)).toBe(expected);
    expect(deepEqual(b, a)).toBe(expected);
  });
});

describe('diffBankAccounts', () => {
  const acct = (id: string | undefined, number: string) => ({ ...(id === undefined ? {} : { id }), bank: '見本銀行', number });

  test('accounts keyed by id: changed, removed and added, before-keys first', () => {
    const before = { bankAccounts: [acct('a', '1'), acct('b', '2')] };
    const after = { bankAccounts: [acct('c', '3'), acct('b', '2'), acct('a', '9')] };
    expect(diffBankAccounts(before, after)).toEqual([
      { id: 'a#0', before: acct('a', '1'), after: acct('a', '9') },
      { id: 'c#0', before: null, after: acct('c', '3') },
    ]);
  });

  test('repeated ids stay apart, accounts without id go by position, missing lists count as empty', () => {
    const before = { bankAccounts: [acct('x', '1'), acct('x', '2'), acct(undefined, '3')] };
    const after = { bankAccounts: [acct('x', '1'), acct('x', '5')] };
    expect(diffBankAccounts(before, after)).toEqual([
      { id: 'x#1', before: acct('x', '2'), after: acct('x', '5') },
      { id: '#2#0', before: acct(undefined, '3'), after: null },
    ]);
    expect(diffBankAccounts({}, { bankAccounts: [acct(undefined, '1')] })).toEqual([{ id: '#0#0', before: null, after: acct(undefined, '1') }]);
    expect(diffBankAccounts(null, undefined)).toEqual([]);
  });
});
