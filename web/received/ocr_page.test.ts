import { describe, expect, it } from 'vitest';
import type { OcrLine } from './line_grouping';
import { readingOrder } from './ocr_page';
import { at, page } from './testing/ocr_fakes';

/** A line as the recogniser answers it after reading it turned by 180° on a page of `width` × `height`. */
function turned(line: OcrLine, width: number, height: number): OcrLine {
  return { ...line, box: line.box.map(([x, y]): [number, number] => [width - x, height - y]) };
}

// Body text that fills no field: its order cannot come from the fields it gives.
const BODY = [at('上記の者は技能講習を', 0), at('修了したことを証する。', 1), at('東京都中央区日本橋1-2-3', 2), at('見本教習所', 2, 400)];
const TEXT = '上記の者は技能講習を\n修了したことを証する。\n東京都中央区日本橋1-2-3 見本教習所';

describe('readingOrder', () => {
  const image = page(1000, 300);
  it.each([
    ['an upright page', BODY, TEXT],
    ['a page read upside down, whatever fields it fills', BODY.map((l) => turned(l, 1000, 300)).reverse(), TEXT],
    // one stamp read turned on an upright page does not turn the page
    ['an upright page with one turned line', [...BODY.slice(0, 3), turned(at('見本教習所', 2, 400), 1000, 300)], null],
  ])('reads %s top to bottom, left to right', (_name, lines, text) => {
    const reading = readingOrder(lines, image);
    if (text !== null) expect(reading.text).toBe(text);
    else expect(reading.text.split('\n').slice(0, 2)).toEqual(['上記の者は技能講習を', '修了したことを証する。']);
  });
});
