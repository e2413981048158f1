import { PDFDocument, type PDFFont } from 'pdf-lib';
import fontkit from '@pdf-lib/fontkit';
import { beforeAll, describe, expect, it } from 'vitest';
import { EMBED_OPTIONS } from './pdf_base';
import { nodeFontSource } from './testing/node_fonts';
import { ELLIPSIS, cleanText, fitCell, fitText, formatContractYen, formatPeriod, graphemes, oneLineText, wrapText, type MeasuringFont } from './text_fit';

let font: PDFFont;

beforeAll(async () => {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  font = await doc.embedFont(await nodeFontSource('jpRegular'), EMBED_OPTIONS);
});

/** Every character 10 wide: simple sums for the algorithm's own cases. */
const mono: MeasuringFont = { widthOfTextAtSize: (t, size) => [...t].length * size };

function wellFormed(s: string): boolean {
  return !/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(s);
}

describe('fitText', () => {
  it.each([
    ['empty text', '', 10, 100, ''],
    ['width 0', 'abc', 10, 0, 'abc'],
    ['fits whole', 'abc', 10, 30, 'abc'],
    ['cut with ellipsis', 'abcdef', 10, 40, 'abc…'],
    ['not even one grapheme fits', 'abcdef', 10, 15, '…'],
    ['line feed as a blank', 'ab\ncd', 10, 100, 'ab cd'],
    ['tab and CR LF as blanks, NUL dropped', 'a\tb\r\nc\u0000d', 10, 100, 'a b cd'],
  ])('%s', (_label, text, size, width, expected) => {
    expect(fitText(text, mono, size, width)).toBe(expected);
  });

  it('never cuts a surrogate pair or a variation selector from its base', () => {
    // 𠮷 is one grapheme of two UTF-16 units; 葛󠄀 is 葛 with U+E0100.
    expect(fitText('𠮷𠮷𠮷𠮷', mono, 10, 35)).toBe('𠮷𠮷…');
    expect(fitText('葛󠄀葛󠄀葛󠄀', { widthOfTextAtSize: (t, s) => graphemes(t).length * s }, 10, 25)).toBe('葛󠄀…');
  });

  it('a seeded set of 2,000 random strings: fits, well-formed, a grapheme prefix plus "…", one more would not fit', () => {
    let seed = 20260601;
    const rand = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const pools = ['あいうえおカキクケコ', '漢字工事現場安全', '𠮷𩸽𡈽', '葛󠄀', 'Tiếng Việt ấầẩẫậ', '\n', 'abc XYZ 123'];
    for (let n = 0; n < 2000; n++) {
      let s = '';
      const len = Math.floor(rand() * 40);
      for (let i = 0; i < len; i++) {
        const pool = graphemes(pools[Math.floor(rand() * pools.length)]);
        s += pool[Math.floor(rand() * pool.length)];
      }
      const size = 6 + Math.floor(rand() * 6);
      const width = 10 + rand() * 150;
      const out = fitText(s, font, size, width);
      const line = oneLineText(s);
      expect(wellFormed(out)).toBe(true);
      expect(out.includes('\n')).toBe(false);
      if (line === '') continue;
      if (out === line) {
        expect(font.widthOfTextAtSize(out, size)).toBeLessThanOrEqual(width);
        continue;
      }
      expect(out.endsWith(ELLIPSIS)).toBe(true);
      const prefix = out.slice(0, -1);
      const parts = graphemes(line);
      const taken = graphemes(prefix);
      expect(parts.slice(0, taken.length).join('')).toBe(prefix);
      if (out !== ELLIPSIS) expect(font.widthOfTextAtSize(out, size)).toBeLessThanOrEqual(width);
      const longer = parts.slice(0, taken.length + 1).join('') + ELLIPSIS;
      expect(font.widthOfTextAtSize(longer, size)).toBeGreaterThan(width);
    }
  });
});

describe('wrapText', () => {
  it.each<[string, string, number, number, string[]]>([
    ['empty', '', 30, 3, []],
    ['one line', 'abc', 30, 3, ['abc']],
    ['wrapped between graphemes', 'abcdefg', 30, 3, ['abc', 'def', 'g']],
    ['line feeds kept, an empty line too', 'ab\n\ncd', 30, 3, ['ab', '', 'cd']],
    ['four lines into two: first, then the fitted rest', 'aaa\nbbb\nccc\nddd', 30, 2, ['aaa', 'bb…']],
    ['long text stops early with the same result', 'x'.repeat(5000), 30, 3, ['xxx', 'xxx', 'xx…']],
    ['one line too many only at the last grapheme', 'abcd', 30, 1, ['ab…']],
    ['a line feed at the end of the last line adds none', 'abc\n', 30, 1, ['abc']],
  ])('%s', (_label, text, width, lines, expected) => {
    expect(wrapText(text, mono, 10, width, lines)).toEqual(expected);
  });

  it('a width of 0 gives the text as one line', () => {
    expect(wrapText('a\nb', mono, 10, 0)).toEqual(['a b']);
  });

  it('keeps surrogate pairs whole across line ends', () => {
    const lines = wrapText('𠮷野𩸽川𡈽木', font, 9, 20, 10);
    expect(lines.join('')).toBe('𠮷野𩸽川𡈽木');
    for (const l of lines) expect(wellFormed(l)).toBe(true);
  });

  it('a seeded set of 1,000 random texts: whole lines of the text in order, each within the width', () => {
    let seed = 20261217;
    const rand = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const pools = ['あいうカキク', '工事現場', '𠮷𩸽', '葛󠄀', 'Tiếng ấầ', '\n', 'ab 12'];
    for (let n = 0; n < 1000; n++) {
      let s = '';
      const len = Math.floor(rand() * 60);
      for (let i = 0; i < len; i++) {
        const pool = graphemes(pools[Math.floor(rand() * pools.length)]);
        s += pool[Math.floor(rand() * pool.length)];
      }
      const width = 20 + rand() * 80;
      const max = 1 + Math.floor(rand() * 4);
      const lines = wrapText(s, font, 8, width, max);
      const all = wrapText(s, font, 8, width, 10_000);
      expect(lines.length).toBeLessThanOrEqual(max);
      expect(all.join('')).toBe(s.replace(/\n/g, ''));
      for (const l of all) {
        expect(wellFormed(l)).toBe(true);
        if (graphemes(l).length > 1) expect(font.widthOfTextAtSize(l, 8)).toBeLessThanOrEqual(width + 1e-9);
      }
      if (all.length <= max) expect(lines).toEqual(all);
      else expect(lines).toEqual([...all.slice(0, max - 1), fitText(all.slice(max - 1).join(''), font, 8, width)]);
    }
  });

  it('cleans controls and lone surrogates', () => {
    expect(cleanText('a\u0000b\uD800c\r\nd')).toBe('ab\uFFFDc\nd');
  });
});

describe('formatPeriod and formatContractYen', () => {
  it.each<[string | null, string | null, string | undefined, string]>([
    ['2026-04-01', '2027-03-31', undefined, '2026-04-01 〜 2027-03-31'],
    ['2026-04-01', '', undefined, '2026-04-01 〜 —'],
    [null, '2027-03-31', undefined, '— 〜 2027-03-31'],
    ['', ' ', undefined, ''],
    ['', '', '—', '—'],
  ])('%j – %j', (a, b, none, expected) => {
    expect(formatPeriod(a, b, none)).toBe(expected);
  });

  it.each<[unknown, string]>([
    [1234567, '1,234,567 円'],
    [1, '1 円'],
    [0, '—'],
    [-5, '—'],
    [Number.NaN, '—'],
    [Number.POSITIVE_INFINITY, '—'],
    ['1000', '—'],
    [null, '—'],
  ])('%j', (value, expected) => {
    expect(formatContractYen(value)).toBe(expected);
  });
});

describe('fitCell', () => {
  // mono: every grapheme 1 em. A cell 100 wide; 30 high holds 3 lines at 7 pt, 5 at 5 pt.
  it.each<[string, string, number, { width: number; height?: number; whole?: boolean }, string[], number]>([
    ['fits on one line at the size', 'あいう', 7, { width: 100, height: 30 }, ['あいう'], 7],
    ['wraps onto the cell lines before shrinking', 'あ'.repeat(20), 7, { width: 100, height: 30 }, ['あ'.repeat(14), 'あ'.repeat(6)], 7],
    ['shrinks when the lines are not enough', 'あ'.repeat(50), 7, { width: 100, height: 30 }, ['あ'.repeat(16), 'あ'.repeat(16), 'あ'.repeat(16), 'ああ'], 6],
    ['one line: shrinks, then cuts at 5 pt', 'あ'.repeat(30), 7, { width: 100 }, ['あ'.repeat(19) + ELLIPSIS], 5],
    ['a Latin run moves whole to the next line', 'あああああああああ ABC-1234', 10, { width: 100, height: 40 }, ['あああああああああ', 'ABC-1234'], 10],
    ['a blank that ends a line is dropped', 'あいうえおかきくけこ さしす', 10, { width: 100, height: 40 }, ['あいうえおかきくけこ', 'さしす'], 10],
    ['an identifier shrinks below 5 pt and is never cut', '12345678901234567890123456', 7, { width: 100 }, ['12345678901234567890123456'], 3.84],
    ['an identifier of two lines shrinks to hold both', '山田 花子\n090-1234-5678', 7, { width: 100, height: 30 }, ['山田 花子', '090-1234-5678'], 7],
    ['an identifier no one could read is fitted as text', '9'.repeat(100), 7, { width: 100, whole: true }, ['9'.repeat(19) + ELLIPSIS], 5],
  ])('%s', (_label, text, size, box, lines, fitted) => {
    const out = fitCell(text, mono, size, { whole: _label.startsWith('an identifier'), ...box });
    expect(out.lines).toEqual(lines);
    expect(out.size).toBeCloseTo(fitted, 2);
  });

  it('cuts a long list between units at 5 pt, never inside a licence number', () => {
    const list = Array.from({ length: 12 }, (_, i) => `資格${i} <L-${1000 + i}>`).join(', ');
    const out = fitCell(list, mono, 7, { width: 100, height: 30 });
    expect(out.size).toBe(5);
    expect(out.lines).toHaveLength(5);
    const last = out.lines[4];
    expect(last.endsWith(ELLIPSIS)).toBe(true);
    expect(last).not.toMatch(/<L-\d{0,3}…|<L-…|<…/u);
  });

  it('a text of 100,000 characters comes back within its lines', () => {
    const out = fitCell('東京都千代田区丸の内1-2-3 '.repeat(6250), mono, 7, { width: 100, height: 30 });
    expect(out.size).toBe(5);
    expect(out.lines).toHaveLength(5);
    expect(out.lines[4].endsWith(ELLIPSIS)).toBe(true);
  });
});
