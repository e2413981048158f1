// Which rows of a long list to put in the page. Rows have one fixed height, so
// the rows near the view follow from the scroll offset alone; the rows left
// out are stood in for by empty spacers of the same total height, which keeps
// the scroll bar and the table's size true.

export interface RowRange {
  /** First row rendered. */
  start: number;
  /** One past the last row rendered. */
  end: number;
}

/**
 * The rows that meet the view, plus `overscan` rows either side.
 * `viewTop` is how far the top of the view lies below the top of the first row
 * (negative while the list starts lower on the screen); `viewHeight` its height.
 */
export function rowRange(count: number, rowHeight: number, viewTop: number, viewHeight: number, overscan: number): RowRange {
  if (count <= 0 || rowHeight <= 0) return { start: 0, end: 0 };
  const first = Math.floor(Math.max(0, viewTop) / rowHeight);
  const last = Math.ceil(Math.max(0, viewTop + Math.max(0, viewHeight)) / rowHeight);
  const start = Math.min(count, Math.max(0, first - overscan));
  const end = Math.min(count, Math.max(start, last + overscan));
  return { start, end };
}

export type RowSegment = { kind: 'gap'; rows: number } | { kind: 'rows'; start: number; end: number };

/**
 * The runs of rendered rows and the gaps between them. `keep` is a row that
 * must stay in the page although it is far from the view (the one holding the
 * keyboard focus: taking it out would drop the focus to the page).
 */
export function rowSegments(count: number, range: RowRange, keep: number | null = null): RowSegment[] {
  const runs: Array<[number, number]> = [];
  if (range.end > range.start) runs.push([range.start, Math.min(count, range.end)]);
  if (keep !== null && keep >= 0 && keep < count && !(keep >= range.start && keep < range.end)) {
    if (runs.length > 0 && keep === runs[0][0] - 1) runs[0] = [keep, runs[0][1]];
    else if (runs.length > 0 && keep === runs[0][1]) runs[0] = [runs[0][0], keep + 1];
    else runs.push([keep, keep + 1]);
    runs.sort((a, b) => a[0] - b[0]);
  }
  const out: RowSegment[] = [];
  let at = 0;
  for (const [s, e] of runs) {
    if (s > at) out.push({ kind: 'gap', rows: s - at });
    if (e > s) out.push({ kind: 'rows', start: s, end: e });
    at = Math.max(at, e);
  }
  if (count > at) out.push({ kind: 'gap', rows: count - at });
  return out;
}
