import { describe, expect, it } from 'vitest';
import { cellText, labelKey } from './cells';

describe('cellText', () => {
  it.each([
    ['null', null, ''],
    ['undefined', undefined, ''],
    ['padded text', '  会社名 ', '会社名'],
    ['number', 42.5, '42.5'],
    ['boolean', true, 'true'],
    // 2026-04-01 00:00 UTC is already 09:00 in Tokyo; the date must come from the UTC parts.
    ['date at UTC midnight', new Date(Date.UTC(2026, 3, 1)), '2026-04-01'],
    ['date late in the UTC day', new Date(Date.UTC(2026, 3, 1, 23, 30)), '2026-04-01'],
    ['rich text runs', { richText: [{ text: '山田' }, { text: ' 太郎 ' }] }, '山田 太郎'],
    ['formula with a text result', { formula: 'A1&B1', result: ' 結果 ' }, '結果'],
    ['formula with a date result', { formula: 'TODAY()', result: new Date(Date.UTC(2025, 11, 31)) }, '2025-12-31'],
    ['formula without a cached result', { formula: 'A1' }, ''],
    ['shared formula', { sharedFormula: 'A1', result: 7 }, '7'],
    ['hyperlink', { text: '資料', hyperlink: 'https://example.invalid/' }, '資料'],
    ['hyperlink with rich text', { text: { richText: [{ text: 'a' }, { text: 'b' }] }, hyperlink: 'x' }, 'ab'],
    ['error value', { error: '#N/A' }, ''],
  ])('%s', (_name, value, expected) => {
    expect(cellText(value)).toBe(expected);
  });
});

describe('labelKey', () => {
  it.each([
    ['＊氏　名', '氏名'],
    ['* 生年月日 *', '生年月日'],
    ['ＣＣＵＳ事業者ＩＤ', 'CCUS事業者ID'],
    ['工事\n名称', '工事名称'],
    [null, ''],
  ])('%s → %s', (value, expected) => {
    expect(labelKey(value)).toBe(expected);
  });

  it('folds rich text the same as plain text', () => {
    expect(labelKey({ richText: [{ text: '会社' }, { text: ' 名' }] })).toBe(labelKey('会社名'));
  });
});
