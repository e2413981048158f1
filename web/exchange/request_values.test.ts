import { describe, expect, test } from 'vitest';
import { nameBytes } from '../data/file_name_rules';
import { companyScopedKey } from '../rules/request_items';
import { dueDateDefault, firstTierUnrequested, parseAmount, readStoredJson, requestFileStem, requestKitStem, sameRecord } from './request_values';

test.each([
  ['2026-12-25', '2027-01-08'],
  ['2028-02-20', '2028-03-05'],
  ['2027-02-20', '2027-03-06'],
])('dueDateDefault(%s) = %s', (date, expected) => {
  expect(dueDateDefault(date)).toBe(expected);
});

test('dueDateDefault without a date counts from today', () => {
  expect(dueDateDefault(undefined, new Date(2026, 11, 17, 23, 30))).toBe('2026-12-31');
});

test.each<[string, number | null]>([
  ['', null],
  ['  ', null],
  ['1200', 1200],
  ['１，２００円', 1200],
  ['0', 0],
  ['-5', null],
  ['12abc', null],
  ['1e9', null],
  ['3.5', 3.5],
])('parseAmount(%j)', (text, expected) => {
  expect(parseAmount(text)).toBe(expected);
});

test.each<[string, Record<string, unknown> | null, Record<string, unknown> | null, boolean]>([
  ['b missing', { a: '' }, null, false],
  ['missing counts as empty', { a: '', b: 'x' }, { b: 'x' }, true],
  ['numbers by their text', { a: 1 }, { a: '1' }, true],
  ['a differing value', { a: 'x' }, { a: 'y' }, false],
  ['a key only in b', {}, { c: 'z' }, false],
])('sameRecord: %s', (_n, a, b, expected) => {
  expect(sameRecord(a, b)).toBe(expected);
});

test('firstTierUnrequested keeps chosen first-tier companies that are not receipts', () => {
  const companies = [
    { companyId: 1, tier: 0 },
    { companyId: 2, tier: 1 },
    { companyId: 3, tier: 1 },
    { companyId: 4, tier: 2 },
  ];
  expect(firstTierUnrequested([1, 2, 3, 4], companies, (id) => id === 3)).toEqual([2]);
});

test("companyScopedKey leaves the requested company's keys alone", () => {
  expect(companyScopedKey(5, 5, 'doc:worker_roster')).toBe('doc:worker_roster');
  expect(companyScopedKey(5, '9', 'doc:worker_roster')).toBe('company:9:doc:worker_roster');
});

describe('request file stems', () => {
  test.each<[string, string, string, string]>([
    ['a plain case', '見本ビル新築工事', '株式会社 見本工業', '提出依頼_見本ビル新築工事_株式会社 見本工業_2026-12-01'],
    ['reserved and control characters', 'A/B:C*D?"E<F>G|H\\I\u0001J\u007f', '会社', '提出依頼_A_B_C_D__E_F_G_H_I_J__会社_2026-12-01'],
    ['blank runs and trailing dots', '  工事 \u3000 名...  ', '会社. ', '提出依頼_工事 名_会社_2026-12-01'],
    ['tabs are control characters', '工事\t名', '会社', '提出依頼_工事_名_会社_2026-12-01'],
    ['empty parts', '', '   ', '提出依頼_工事_会社_2026-12-01'],
    ['a lone surrogate', 'a\ud800b', '\udc00', '提出依頼_a_b___2026-12-01'],
  ])('%s', (_n, project, company, expected) => {
    expect(requestFileStem(project, company, '2026-12-01')).toBe(expected);
  });

  test('parts are cut at 40 code points without splitting a pair', () => {
    const stem = requestFileStem('𠮷'.repeat(50), 'x'.repeat(50), '2026-12-01');
    expect(stem).toBe(`提出依頼_${'𠮷'.repeat(40)}_${'x'.repeat(40)}_2026-12-01`);
  });

  test('a kit of four-byte names is fitted to 255 bytes: the project part first, then the company part', () => {
    const suffixes = ['_依頼書.pdf', '_提出書類チェックリスト.pdf', `_様式_${'様'.repeat(55)}.xlsx`];
    const stem = requestKitStem('𠮷'.repeat(40), '𠮷'.repeat(40), '2026-12-01', suffixes);
    for (const s of suffixes) expect(nameBytes(`${stem}_99${s}`)).toBeLessThanOrEqual(255);
    expect(stem).not.toMatch(/[\ud800-\udbff](?![\udc00-\udfff])/);
    const [, project, company] = stem.split('_');
    expect(Array.from(project).length).toBeLessThan(40);
    expect(Array.from(company).length).toBeGreaterThanOrEqual(1);
    // With room enough nothing is cut.
    expect(requestKitStem('工事', '会社', '2026-12-01', suffixes)).toBe('提出依頼_工事_会社_2026-12-01');
  });
});

test('readStoredJson gives the fallback where there is no storage', () => {
  expect(readStoredJson('x', { v: 1 })).toEqual({ v: 1 });
});
