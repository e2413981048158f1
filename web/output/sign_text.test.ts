import type { PDFFont, PDFPage } from 'pdf-lib';
import { describe, expect, it } from 'vitest';
import { BOARD_FIT_TEXT, balancedSplit, drawBoardTable, drawVerticalText, fitSignText, INK, SIGN_FIT_TEXT, wrapSignText } from './sign_text';

/** Every grapheme one unit wide at size 1: widths are character counts. */
const mono = { widthOfTextAtSize: (text: string, size: number) => [...new Intl.Segmenter('ja', { granularity: 'grapheme' }).segment(text)].length * size };

interface Drawn {
  text: string;
  rotated: boolean;
}
function recordingPage(): { page: PDFPage; drawn: Drawn[] } {
  const drawn: Drawn[] = [];
  const page = {
    drawText: (text: string, o: { rotate?: unknown }) => drawn.push({ text, rotated: o.rotate !== undefined }),
    drawLine: () => undefined,
    drawRectangle: () => undefined,
  } as unknown as PDFPage;
  return { page, drawn };
}
const font = mono as unknown as PDFFont;
// A lone surrogate comes back from UTF-8 as U+FFFD.
const wellFormed = (s: string) => !/\uFFFD/.test(new TextDecoder().decode(new TextEncoder().encode(s)));

describe('fitting', () => {
  it('takes one line at the largest size when it reaches 0.62 of the maximum', () => {
    expect(fitSignText('立入禁止', mono, 100, 100, 40)).toEqual({ lines: ['立入禁止'], size: 25 });
    // 100 / 10 = 10 < 0.62 × 40: wrapped instead, two lines of five at the first size that fits
    expect(fitSignText('あいうえおかきくけこ', mono, 100, 100, 40)).toEqual({ lines: ['あいうえお', 'かきくけこ'], size: 20 });
  });

  it('refuses when even the minimum size does not fit', () => {
    expect(() => fitSignText('あ'.repeat(40), mono, 100, 20, 20, 8)).toThrow(SIGN_FIT_TEXT);
  });

  it('a box whose maximum is under the minimum still takes a text at its maximum', () => {
    expect(fitSignText('あ', mono, 100, 100, 6)).toEqual({ lines: ['あ'], size: 6 });
  });

  it('keeps line feeds and trims each line', () => {
    expect(wrapSignText(' あい \nう', mono, 1, 10)).toEqual(['あい', 'う']);
    expect(fitSignText('あい\nう', mono, 100, 100, 20).lines).toEqual(['あい', 'う']);
  });

  it('splits two lines where they balance, paying for a line that opens with 、 or 。', () => {
    expect(balancedSplit('あいうえお、かきくけこ', mono, 1, 8)).toEqual(['あいうえお、', 'かきくけこ']);
    expect(balancedSplit('あいうえおか。きくけこ', mono, 1, 8)).toEqual(['あいうえお', 'か。きくけこ']);
    expect(balancedSplit('あいうえかきくけ', mono, 1, 8)).toEqual(['あいうえ', 'かきくけ']);
    expect(balancedSplit('あいうえかきくけ', mono, 1, 3)).toBeNull();
  });

  it.each([
    ['𠮷野家𠮷野家𠮷野家', '𠮷'],
    ['葛󠄀飾区葛󠄀飾区葛󠄀飾区', '葛󠄀'],
  ])('never halves %s', (text, cluster) => {
    for (let width = 1; width <= 5; width++) {
      const lines = wrapSignText(text, mono, 1, width);
      expect(lines.join('')).toBe(text);
      for (const l of lines) expect(wellFormed(l) && !l.startsWith('\u{E0100}'), l).toBe(true);
      const split = balancedSplit(text, mono, 1, 5);
      expect(split!.join('')).toBe(text);
      expect(wellFormed(split![0]) && wellFormed(split![1]) && !split![1].startsWith('\u{E0100}')).toBe(true);
      expect(split![0].endsWith(cluster) || split![1].startsWith(cluster) || split![0].includes(cluster)).toBe(true);
    }
  });
});

describe('vertical text', () => {
  it('turns the long-vowel mark, dashes, waves, dots and brackets; keeps the rest upright; drops blanks', () => {
    const { page, drawn } = recordingPage();
    drawVerticalText(page, 'クレーン 〜（仮）…', { x: 0, y: 0, width: 20, height: 400 }, font, 20, INK);
    expect(drawn.map((d) => `${d.text}${d.rotated ? '↻' : ''}`).join('')).toBe('クレー↻ン〜↻（↻仮）↻…↻');
  });

  it('keeps a surrogate pair and a variation sequence as one character', () => {
    const { page, drawn } = recordingPage();
    drawVerticalText(page, '𠮷葛󠄀', { x: 0, y: 0, width: 20, height: 400 }, font, 20, INK);
    expect(drawn.map((d) => d.text)).toEqual(['𠮷', '葛󠄀']);
  });
});

describe('board table', () => {
  const box = { x: 0, y: 0, width: 200, height: 100 };
  it('returns the size used and refuses a value that cannot fit in two lines', () => {
    const { page } = recordingPage();
    const size = drawBoardTable(page, box, [{ label: '工事名称', lines: ['本社ビル'] }], font, INK);
    expect(size).toBeCloseTo(Math.min(0.038 * 200, 0.58 * 100), 5);
    expect(() => drawBoardTable(page, box, [{ label: '工事名称', lines: ['あ'.repeat(200)] }], font, INK)).toThrow(BOARD_FIT_TEXT);
  });

  it('draws a writing line, with 電話 before it, for a value of underscores', () => {
    const { page, drawn } = recordingPage();
    drawBoardTable(page, box, [{ label: '施工者', lines: ['元請', '電話 ____________'], units: 2 }], font, INK);
    expect(drawn.map((d) => d.text)).toEqual(['施工者', '元請', '電話']);
  });
});
