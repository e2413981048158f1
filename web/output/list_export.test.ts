import { expect, it } from 'vitest';
import { PDF_ROWS_PER_PAGE, columnWidths, wellFormed } from './list_export';

it.each([
  ['plain', 'plain'],
  ['𠮷😀', '𠮷😀'],
  ['a\uD800b', 'a\uFFFDb'],
  ['\uDC00x\uD83D', '\uFFFDx\uFFFD'],
])('wellFormed(%j) leaves pairs and replaces lone surrogates', (input, output) => {
  expect(wellFormed(input)).toBe(output);
});

it('widths count code points, with 2 added, between 8 and 40', () => {
  const list = { title: 't', filenameBase: 't', headers: ['姓', '𠮷'.repeat(7), 'x'], rows: [['a', '', 'y'.repeat(60)]] };
  expect(columnWidths(list)).toEqual([8, 9, 40]);
});

it('a landscape page holds 30 rows', () => {
  expect(PDF_ROWS_PER_PAGE).toBe(30);
});
