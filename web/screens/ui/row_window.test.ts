import { describe, expect, test } from 'vitest';
import { rowRange, rowSegments } from './row_window';

describe('rowRange', () => {
  test.each([
    // count, rowHeight, viewTop, viewHeight, overscan, start, end
    ['list starts below the view top', 100, 40, -200, 800, 2, 0, 17],
    ['scrolled into the middle', 10_000, 40, 40_000, 800, 2, 998, 1022],
    ['partly visible row at the top counts', 10_000, 40, 40_020, 800, 0, 1000, 1021],
    ['scrolled past the end', 50, 40, 10_000, 800, 5, 50, 50],
    ['near the end stops at count', 50, 40, 1_800, 800, 5, 40, 50],
    ['list entirely below the view', 100, 40, -2_000, 800, 3, 0, 3],
    ['empty list', 0, 40, 0, 800, 3, 0, 0],
  ])('%s', (_, count, h, top, height, over, start, end) => {
    expect(rowRange(count, h, top, height, over)).toEqual({ start, end });
  });
});

describe('rowSegments', () => {
  test.each([
    [
      'window only, gaps both sides',
      100,
      { start: 10, end: 20 },
      null,
      [
        { kind: 'gap', rows: 10 },
        { kind: 'rows', start: 10, end: 20 },
        { kind: 'gap', rows: 80 },
      ],
    ],
    [
      'focused row far above the window stays',
      100,
      { start: 50, end: 60 },
      3,
      [
        { kind: 'gap', rows: 3 },
        { kind: 'rows', start: 3, end: 4 },
        { kind: 'gap', rows: 46 },
        { kind: 'rows', start: 50, end: 60 },
        { kind: 'gap', rows: 40 },
      ],
    ],
    [
      'focused row just after the window joins it',
      100,
      { start: 0, end: 10 },
      10,
      [
        { kind: 'rows', start: 0, end: 11 },
        { kind: 'gap', rows: 89 },
      ],
    ],
    [
      'focused row just before the window joins it',
      100,
      { start: 10, end: 20 },
      9,
      [
        { kind: 'gap', rows: 9 },
        { kind: 'rows', start: 9, end: 20 },
        { kind: 'gap', rows: 80 },
      ],
    ],
    ['focused row inside the window changes nothing', 30, { start: 0, end: 30 }, 12, [{ kind: 'rows', start: 0, end: 30 }]],
    [
      'focused row with an empty window',
      5,
      { start: 5, end: 5 },
      2,
      [
        { kind: 'gap', rows: 2 },
        { kind: 'rows', start: 2, end: 3 },
        { kind: 'gap', rows: 2 },
      ],
    ],
    ['focus past a shortened list is ignored', 5, { start: 0, end: 5 }, 9, [{ kind: 'rows', start: 0, end: 5 }]],
  ] as const)('%s', (_, count, range, keep, segments) => {
    const got = rowSegments(count, range, keep);
    expect(got).toEqual(segments);
    // Rows and gaps always add up to the whole list, so the table keeps its height.
    expect(got.reduce((n, s) => n + (s.kind === 'gap' ? s.rows : s.end - s.start), 0)).toBe(count);
  });
});
