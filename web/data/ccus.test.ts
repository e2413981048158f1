import { describe, expect, test } from 'vitest';
import { CCUS_LEVEL_LEGEND, ccusLevelText, ccusRegistrationIssues, digitsOnly, formatCcusId, isValidCcusId, normalizeCcusLevel } from './ccus';

test.each([
  ['１２３４-5678-9012-34', '12345678901234'],
  ['12 34', '1234'],
  ['abc', ''],
  ['', ''],
  [null, ''],
  [42, '42'],
])('digitsOnly(%s) → %s', (input, expected) => {
  expect(digitsOnly(input)).toBe(expected);
});

test.each([
  ['１２３４５６７８９０１２３４', '1234-5678-9012-34', true],
  ['12345678901234', '1234-5678-9012-34', true],
  ['123', '123', false],
  ['', '', true],
  ['1234567890123', '1234567890123', false],
])('formatCcusId(%s) → %s, valid %s', (input, formatted, valid) => {
  expect(formatCcusId(input)).toBe(formatted);
  expect(isValidCcusId(input)).toBe(valid);
});

test.each([
  ['レベル３', '3', '3'],
  ['Lv.2', '2', '2'],
  ['5', '', '—'],
  ['', '', '—'],
  ['レベル5から4へ', '4', '4'],
])('normalizeCcusLevel(%s) → %s', (input, level, shown) => {
  expect(normalizeCcusLevel(input)).toBe(level);
  expect(ccusLevelText(input)).toBe(shown);
});

test('the level legend lists every card colour', () => {
  expect(CCUS_LEVEL_LEGEND).toBe('Lv=CCUS能力評価レベル 1:白 2:青 3:銀 4:金');
});

describe('ccusRegistrationIssues', () => {
  test('reports missing and wrong-length ids in the order site, companies, workers', () => {
    const report = ccusRegistrationIssues({
      siteId: '',
      companies: [
        { name: '甲建設', ccusJigyoushaId: '1234567890123' },
        { name: '乙工業', ccusJigyoushaId: '12345678901234' },
        { name: '丙設備', ccusJigyoushaId: '' },
      ],
      workers: [{ name: '山田 太郎', ccusId: '１２３' }],
    });
    expect(report.issues).toEqual([
      { kind: 'site', target: '現場', message: 'CCUS現場IDが未登録です', missing: true },
      { kind: 'company', target: '甲建設', message: '事業者IDが14桁ではありません（13桁）', missing: false },
      { kind: 'company', target: '丙設備', message: '事業者IDが未登録です', missing: true },
      { kind: 'worker', target: '山田 太郎', message: '技能者IDが14桁ではありません（3桁）', missing: false },
    ]);
    expect(report).toMatchObject({ ready: false, companiesRegistered: 2, companiesTotal: 3, workersRegistered: 1, workersTotal: 1 });
  });

  test('all ids complete: ready', () => {
    const report = ccusRegistrationIssues({ siteId: '1234-5678-9012-34', companies: [], workers: [] });
    expect(report).toEqual({ ready: true, issues: [], companiesRegistered: 0, companiesTotal: 0, workersRegistered: 0, workersTotal: 0 });
  });
});
