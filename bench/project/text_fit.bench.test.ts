// Fitting a 100,000-character text (an address taken in from a package) with
// the form font: one line cut, three lines wrapped, a cell of the roster, and
// the worst cases where every grapheme is measured (a cut at the very end,
// every line wrapped). Target: each under 50 ms. Nothing here asserts a time; the figures are printed.
import { PDFDocument } from 'pdf-lib';
import fontkit from '@pdf-lib/fontkit';
import { expect, test } from 'vitest';
import { EMBED_OPTIONS } from '../../web/output/pdf_base';
import { nodeFontSource } from '../../web/output/testing/node_fonts';
import { fitCell, fitText, textWidth, wrapText } from '../../web/output/text_fit';

const RUNS = 5;

test('fitting 100,000 characters', async () => {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const font = await doc.embedFont(await nodeFontSource('jpRegular'), EMBED_OPTIONS);
  const text = '東京都千代田区丸の内一丁目2番3号 ビル𠮷野 '.repeat(4000).slice(0, 100_000);
  const whole = textWidth(font, text, 9);
  const cases: [string, () => unknown][] = [
    ['fitText, one line of 300 pt', () => fitText(text, font, 9, 300)],
    ['fitText, cut at the last grapheme', () => fitText(text, font, 9, whole - 1)],
    ['wrapText, three lines of 300 pt', () => wrapText(text, font, 9, 300, 3)],
    ['wrapText, every line of 300 pt', () => wrapText(text, font, 9, 300, 100_000)],
    ['fitCell, a 112 × 30 pt cell', () => fitCell(text, font, 7, { width: 112, height: 30 })],
  ];
  for (const [label, run] of cases) {
    const times: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      const t0 = performance.now();
      expect(run()).toBeTruthy();
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    console.log(`${label.padEnd(36)} median ${times[2].toFixed(1).padStart(7)} ms  (target 50 ms)`);
  }
});
