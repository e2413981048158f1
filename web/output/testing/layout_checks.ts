// Where words drawn on a form landed, read back by poppler: each inside the
// column or box the layout gives it.
import { expect } from 'vitest';
import type { TableColumn } from '../draw';
import type { Word } from './pdf_tools';

const TOL = 0.6;

/** Every table word must lie inside the column its left edge starts in. */
export function expectWordsInColumns(words: Word[], columns: readonly TableColumn[], left: number, top: number, bottom: number): void {
  const edges = columns.reduce<number[]>((acc, c) => [...acc, acc[acc.length - 1] + c.width], [left]);
  for (const w of words.filter((w) => w.yMax <= top + TOL && w.yMin >= bottom - TOL)) {
    const i = edges.findIndex((e, k) => k < columns.length && w.xMin >= e - TOL && w.xMin < edges[k + 1]);
    expect(i, `${w.text} at ${w.xMin}`).toBeGreaterThanOrEqual(0);
    expect(w.xMax, `${w.text} ends inside its column`).toBeLessThanOrEqual(edges[i + 1] + TOL);
  }
}

/** Every word lies inside one of the rectangles (x, y = bottom left, PDF coordinates). */
export function expectWordsInBoxes(words: readonly Word[], boxes: readonly { x: number; y: number; width: number; height: number }[]): void {
  for (const w of words) {
    const inside = boxes.some((b) => w.xMin >= b.x - TOL && w.xMax <= b.x + b.width + TOL && w.yMin >= b.y - TOL && w.yMax <= b.y + b.height + TOL);
    expect(inside, `${w.text} at (${w.xMin}, ${w.yMin})–(${w.xMax}, ${w.yMax}) on page ${w.page}`).toBe(true);
  }
}

/**
 * No two words of a page are printed across each other. Poppler's boxes take
 * the font's whole ascent and descent, so neighbouring lines touch a little;
 * a line printed over another shares most of its height.
 */
export function expectNoOverlappingWords(words: readonly Word[]): void {
  for (let i = 0; i < words.length; i++) {
    const a = words[i];
    for (let j = i + 1; j < words.length; j++) {
      const b = words[j];
      if (a.page !== b.page) continue;
      const across = Math.min(a.xMax, b.xMax) - Math.max(a.xMin, b.xMin);
      const down = Math.min(a.yMax, b.yMax) - Math.max(a.yMin, b.yMin);
      const shorter = Math.min(a.yMax - a.yMin, b.yMax - b.yMin);
      expect(across > TOL && down > 0.4 * shorter, `「${a.text}」 and 「${b.text}」 overlap on page ${a.page}`).toBe(false);
    }
  }
}
