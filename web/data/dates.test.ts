import { describe, expect, test } from 'vitest';
import { addOneYear, addYears, expiryNote, isYearPassed, normalizeDate, oneYearAfter, parseEraDate, parseLocalDate, todayIso } from './dates';

describe('normalizeDate', () => {
  test.each([
    // Western notations
    ['2026/4/1', '2026-04-01'],
    ['2026.04.01', '2026-04-01'],
    ['2026年4月1日', '2026-04-01'],
    ['20260401', '2026-04-01'],
    ['２０２６－０４－０１', '2026-04-01'],
    ['２０２６／４／１', '2026-04-01'],
    ['2026-04-01T09:30:00+09:00', '2026-04-01'],
    ['2026-04-01 9:30', '2026-04-01'],
    ['2026-04-01T00:00:00.123Z', '2026-04-01'],
    ['  2026 - 4 - 1  ', '2026-04-01'],
    // Eras, their letters and the first year
    ['令和8年4月1日', '2026-04-01'],
    ['R8.4.1', '2026-04-01'],
    ['r8/4/1', '2026-04-01'],
    ['令和８年４月１日', '2026-04-01'],
    ['令和元年5月1日', '2019-05-01'],
    ['H31.4.30', '2019-04-30'],
    ['S64.1.7', '1989-01-07'],
    ['平成元年1月8日', '1989-01-08'],
    ['昭和元年12月25日', '1926-12-25'],
    // Era boundaries
    ['令和元年4月30日', null],
    ['平成31年4月30日', '2019-04-30'],
    ['平成31年5月1日', null],
    ['平成元年1月7日', null],
    ['昭和64年1月7日', '1989-01-07'],
    ['昭和64年1月8日', null],
    ['昭和元年12月24日', null],
    ['平成0年1月1日', null],
    // Impossible dates
    ['2026-02-29', null],
    ['2024-02-29', '2024-02-29'],
    ['2026-02-30', null],
    ['2026-13-01', null],
    ['2026-00-10', null],
    ['20260230', null],
    // Years below 100 and odd text
    ['0099-01-01', null],
    ['0001-01-01', null],
    ['0100-03-01', '0100-03-01'],
    ['26-4-1', null],
    ['不明', null],
    ['2026-04-01 あいう', null],
    ['M45.7.30', null],
    ["'; DROP TABLE workers; --", null],
    // Blank
    ['', ''],
    ['   　 ', ''],
    [null, ''],
    [undefined, ''],
  ])('%s → %s', (input, expected) => {
    expect(normalizeDate(input)).toBe(expected);
  });
});

describe('parseEraDate', () => {
  test.each([
    ['8.4.1', 'R', '2026-04-01'],
    ['8.4.1', '令和', '2026-04-01'],
    ['8.4.1', 'r', '2026-04-01'],
    ['8.4.1', undefined, null],
    ['8.4.1', '大正', null],
    ['8.4.1', 'X', null],
    ['H3.O4.O1', 'H', '1991-04-01'],
    ['3年4月1日', '平成', '1991-04-01'],
    ['〇8.4.1', 'R', '2026-04-01'],
    // An era in the text wins over the hint; Western dates ignore it.
    ['S50.1.1', 'R', '1975-01-01'],
    ['2026/4/1', undefined, '2026-04-01'],
    ['31.5.1', 'H', null],
  ])('%s with hint %s → %s', (text, hint, expected) => {
    expect(parseEraDate(text, hint)).toBe(expected);
  });
});

describe('year steps', () => {
  test('addOneYear limits 29 February to the month, oneYearAfter lets the platform roll to 1 March', () => {
    expect(addOneYear('2024-02-29')).toBe('2025-02-28');
    const after = oneYearAfter('2024-02-29')!;
    expect([after.getFullYear(), after.getMonth() + 1, after.getDate(), after.getHours()]).toEqual([2025, 3, 1, 0]);
  });

  test.each([
    ['2024-02-29', 4, '2028-02-29'],
    ['2023-01-31', 1, '2024-01-31'],
    ['令和6年2月29日', -1, '2023-02-28'],
    ['', 1, ''],
    ['不明', 1, ''],
  ])('addYears(%s, %i) → %s', (text, years, expected) => {
    expect(addYears(text, years)).toBe(expected);
  });

  test('parseLocalDate gives local midnight, and null for no date', () => {
    const d = parseLocalDate('R8.4.1')!;
    expect([d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()]).toEqual([2026, 3, 1, 0, 0]);
    expect(parseLocalDate('')).toBeNull();
    expect(parseLocalDate('2026-02-30')).toBeNull();
    expect(oneYearAfter('x')).toBeNull();
  });

  test.each([
    ['2025-05-10', new Date(2026, 4, 9, 23, 59), false],
    ['2025-05-10', new Date(2026, 4, 10, 0, 1), true],
    ['2024-02-29', new Date(2025, 1, 28, 12), false],
    ['2024-02-29', new Date(2025, 2, 1, 0), true],
    ['日付なし', new Date(2030, 0, 1), false],
  ])('isYearPassed(%s, %s) → %s', (text, today, expected) => {
    expect(isYearPassed(text, today)).toBe(expected);
  });
});

describe('expiryNote', () => {
  test.each([
    ['2026-05-10', '2026-05-01', {}, '2026-05-10 ※9日後に満了'],
    ['2026-05-10', '2026-05-10', {}, '2026-05-10 ※本日満了'],
    ['2026-05-10', '2026-05-11', {}, '2026-05-10 ※期限切れ'],
    ['2026-05-10', '2026-03-01', {}, '2026-05-10'],
    ['2026-05-31', '2026-05-01', {}, '2026-05-31 ※30日後に満了'],
    ['2026-06-01', '2026-05-01', {}, '2026-06-01'],
    ['R8.5.2', '2026-05-01', {}, 'R8.5.2 ※1日後に満了'],
    ['  ', '2026-05-01', {}, ''],
    ['未定', '2026-05-01', { flagUnreadable: true }, '未定 ※日付を確認'],
    ['未定', '2026-05-01', {}, '未定'],
    ['2026-05-10', '不明', { flagUnreadable: true }, '2026-05-10'],
  ])('%s against %s %o → %s', (text, reference, options, expected) => {
    expect(expiryNote(text, reference, options)).toBe(expected);
  });

  test('a reference moment counts by its local date', () => {
    expect(expiryNote('2026-05-10', new Date(2026, 4, 10, 23, 30))).toBe('2026-05-10 ※本日満了');
  });
});

test('todayIso writes the local date of the moment', () => {
  // Tests run in Tokyo: late evening stays on its day, and 15:30 UTC is already the next local day.
  expect(todayIso(new Date(2026, 2, 31, 23, 30))).toBe('2026-03-31');
  expect(todayIso(new Date('2026-03-31T15:30:00Z'))).toBe('2026-04-01');
});
