import { describe, expect, it } from 'vitest';
import {
  dayNumber,
  invoiceNumberIssue,
  isCcusId14,
  isCorporateNumber,
  isPostalCodeStrict,
  lectureExpiry,
  nextProfileId,
  normalizeAssetPath,
  parseIsoDate,
} from './formats';

// 7000012050002 is a published corporate number; changing its first digit breaks the check.
const CORPORATE = '7000012050002';

describe('parseIsoDate', () => {
  it.each([
    ['2024-02-29', { year: 2024, month: 2, day: 29 }],
    ['2000-02-29', { year: 2000, month: 2, day: 29 }],
    ['0001-01-01', { year: 1, month: 1, day: 1 }],
    ['1900-02-29', null],
    ['2023-02-29', null],
    ['2024-2-3', null],
    ['2024/02/03', null],
    ['0000-01-01', null],
    ['2024-04-31', null],
    [20240101, null],
  ])('%j', (v, expected) => expect(parseIsoDate(v)).toEqual(expected));

  it('day numbers count calendar days across leap years and centuries', () => {
    const n = (s: string) => dayNumber(parseIsoDate(s)!);
    expect(n('1970-01-01')).toBe(0);
    expect(n('2024-03-01') - n('2024-02-28')).toBe(2);
    expect(n('2100-03-01') - n('2100-02-28')).toBe(1);
    expect(n('0050-01-01') - n('0049-01-01')).toBe(365);
  });
});

describe('corporate and invoice numbers', () => {
  it.each([
    [CORPORATE, true],
    ['8000012050002', false],
    ['700001205000', false],
    ['700001205000２', false],
    ['１' + CORPORATE.slice(1), false],
  ])('isCorporateNumber(%s) = %s', (v, ok) => expect(isCorporateNumber(v)).toBe(ok));

  it.each<[string, string | undefined, string | null]>([
    [`T${CORPORATE}`, undefined, null],
    ['T8000012050002', 'corporation', 'W_INVOICE_CHECK'],
    ['T8000012050002', 'sole_proprietor', null],
    [CORPORATE, 'corporation', 'W_INVOICE_FORMAT'],
    ['t' + CORPORATE, 'sole_proprietor', 'W_INVOICE_FORMAT'],
    [`T${CORPORATE}0`, 'corporation', 'W_INVOICE_FORMAT'],
  ])('invoiceNumberIssue(%s, %s) = %s', (v, entity, issue) => expect(invoiceNumberIssue(v, entity)).toBe(issue));
});

describe('small checks', () => {
  it.each([
    ['12345678901234', true],
    ['1234567890123', false],
    ['1234-5678-9012-34', false],
    ['１２３４５６７８９０１２３４', false],
  ])('isCcusId14(%s) = %s', (v, ok) => expect(isCcusId14(v)).toBe(ok));

  it.each([
    ['123-4567', true],
    ['1234567', false],
    ['123-456７', false],
  ])('isPostalCodeStrict(%s) = %s', (v, ok) => expect(isPostalCodeStrict(v)).toBe(ok));

  it.each<[unknown, string | null]>([
    ['assets/seal-round-1234.png', 'assets/seal-round-1234.png'],
    ['  assets\\.\\logo.png ', 'assets/logo.png'],
    ['assets//a/./b.png', 'assets/a/b.png'],
    ['assets', null],
    ['assets/../x.png', null],
    ['/assets/a.png', null],
    ['C:/assets/a.png', null],
    ['images/a.png', null],
    ['', null],
    [3, null],
  ])('normalizeAssetPath(%j) = %j', (v, expected) => expect(normalizeAssetPath(v)).toBe(expected));

  it.each<[unknown, string | null]>([
    ['2021-06-10', '2026-12-31'],
    ['2020-02-29', '2025-12-31'],
    ['2021-6-10', null],
    [null, null],
  ])('lectureExpiry(%j) = %j', (v, expected) => expect(lectureExpiry(v)).toBe(expected));

  it.each<[unknown, string, string]>([
    [[], 'p', 'p1'],
    [[{ id: 'p1' }, { id: 'p3' }], 'p', 'p2'],
    [[{ id: 'o1' }, { id: 'o2' }, 'o3', null], 'o', 'o3'],
    [[{ id: 's2' }], 's', 's1'],
    [undefined, 'b', 'b1'],
  ])('nextProfileId(%j, %s) = %s', (list, prefix, expected) => expect(nextProfileId(list, prefix)).toBe(expected));
});
