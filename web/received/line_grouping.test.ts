import { describe, expect, it } from 'vitest';
import { checkOcrLines, groupOcrLines, OCR_ANSWER_MESSAGE, type OcrLine } from './line_grouping';

function line(text: string, x0: number, y0: number, x1: number, y1: number, score = 0.9): OcrLine {
  return {
    text,
    score,
    box: [
      [x0, y0],
      [x1, y0],
      [x1, y1],
      [x0, y1],
    ],
  };
}

describe('groupOcrLines', () => {
  it.each([
    ['overlap 16 of heights 20 and 22 joins', [line('A', 0, 100, 50, 120), line('B', 60, 104, 90, 126)], 'A B'],
    ['overlap 8 is under half of 20 and stays apart', [line('A', 0, 100, 50, 120), line('B', 60, 112, 90, 140)], 'A\nB'],
    ['overlap of exactly half joins', [line('A', 0, 100, 50, 120), line('B', 60, 110, 90, 130)], 'A B'],
  ])('%s', (_name, lines, text) => {
    expect(groupOcrLines(lines, 1000).text).toBe(text);
  });

  it('joins one visual line left to right whatever order the boxes came in', () => {
    const lines = [line('至', 400, 52, 440, 70), line('許可番号', 10, 50, 120, 70), line('第12345号', 130, 49, 300, 71), line('表題', 10, 0, 80, 20)];
    const r = groupOcrLines(lines, 800);
    expect(r.text).toBe('表題\n許可番号 第12345号 至');
    expect(r.layout).toEqual({
      height: 800,
      lines: [
        { text: '表題', bbox: { x0: 10, y0: 0, x1: 80, y1: 20 } },
        { text: '許可番号 第12345号 至', bbox: { x0: 10, y0: 49, x1: 440, y1: 71 } },
      ],
    });
  });

  it('compares a box with the first box of a group only, and takes the first group that fits', () => {
    // B overlaps A enough; C overlaps B but not A, so C starts its own group
    // instead of being chained into A's.
    const r = groupOcrLines([line('A', 0, 100, 10, 120), line('B', 20, 108, 30, 128), line('C', 40, 118, 50, 138)], 500);
    expect(r.text).toBe('A B\nC');
  });

  it('uses the axis-aligned bounds of a tilted box and averages the scores', () => {
    const tilted: OcrLine = {
      text: 'x',
      score: 0.5,
      box: [
        [10, 12],
        [100, 8],
        [101, 28],
        [11, 32],
      ],
    };
    const r = groupOcrLines([tilted, line('y', 0, 200, 5, 210, 1)], 300);
    expect(r.layout.lines[0].bbox).toEqual({ x0: 10, y0: 8, x1: 101, y1: 32 });
    expect(r.confidence).toBeCloseTo(75);
  });

  it('gives empty text and confidence 0 without lines', () => {
    expect(groupOcrLines([], 10)).toEqual({ text: '', confidence: 0, layout: { height: 10, lines: [] } });
  });
});

describe('checkOcrLines', () => {
  const good = {
    text: 'a',
    score: 0.5,
    box: [
      [0, 0],
      [1, 0],
      [1, 1],
      [0, 1],
    ],
  };
  it.each([
    ['not an array', { lines: [] }],
    ['1001 lines', Array.from({ length: 1001 }, () => good)],
    ['a null entry', [null]],
    ['a number as text', [{ ...good, text: 5 }]],
    ['a score above 1', [{ ...good, score: 1.01 }]],
    ['a negative score', [{ ...good, score: -0.1 }]],
    ['a null score (a non-finite float from the host)', [{ ...good, score: null }]],
    [
      'three corners',
      [
        {
          ...good,
          box: [
            [0, 0],
            [1, 0],
            [1, 1],
          ],
        },
      ],
    ],
    [
      'a corner of three numbers',
      [
        {
          ...good,
          box: [
            [0, 0, 0],
            [1, 0],
            [1, 1],
            [0, 1],
          ],
        },
      ],
    ],
    [
      'a null coordinate',
      [
        {
          ...good,
          box: [
            [0, null],
            [1, 0],
            [1, 1],
            [0, 1],
          ],
        },
      ],
    ],
    [
      'a coordinate as text',
      [
        {
          ...good,
          box: [
            ['0', 0],
            [1, 0],
            [1, 1],
            [0, 1],
          ],
        },
      ],
    ],
  ])('refuses %s', (_name, answer) => {
    expect(() => checkOcrLines(answer)).toThrow(OCR_ANSWER_MESSAGE);
  });

  it('accepts 1000 lines, scores 0 and 1, and keeps only the known members', () => {
    const answer = Array.from({ length: 1000 }, (_, i) => ({ ...good, score: i % 2, extra: 'x' }));
    const lines = checkOcrLines(answer);
    expect(lines).toHaveLength(1000);
    expect(lines[1]).toEqual({ text: 'a', score: 1, box: good.box });
  });
});
