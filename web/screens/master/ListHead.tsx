// The columns of a list table. Each column has a minimum: fixed columns keep
// their width, the others share what is left and never get less than their
// minimum. The table is never narrower than the sum; below it, the table is
// wider than the main area, which then scrolls sideways. A header too long for
// its column is cut with "…" and shown whole as a tooltip.
import type { CSSProperties } from 'react';

export interface ListColumn {
  label: string;
  /** A fixed width in px. */
  width?: number;
  /**
   * The least width in px of a column that shares the space left. The
   * sharing columns get equal parts, so give them one minimum per table.
   */
  min?: number;
}

/** The width below which the table stops shrinking. */
export function listMinWidth(columns: readonly ListColumn[]): number {
  return columns.reduce((sum, c) => sum + (c.width ?? c.min ?? 0), 0);
}

/** The style of the table's frame: at least as wide as its columns need. */
export function listFrameStyle(columns: readonly ListColumn[]): CSSProperties {
  return { minWidth: listMinWidth(columns) + 2 };
}

export function ListHead({ columns }: { columns: readonly ListColumn[] }) {
  return (
    <>
      <colgroup>
        {columns.map((c) => (
          <col key={c.label} style={c.width !== undefined ? { width: c.width } : undefined} />
        ))}
      </colgroup>
      <thead className="bg-gray-50 text-left text-gray-700">
        <tr aria-rowindex={1}>
          {columns.map((c) => (
            <th key={c.label} scope="col" className="truncate whitespace-nowrap px-3 py-2 font-medium" title={c.label}>
              {c.label}
            </th>
          ))}
        </tr>
      </thead>
    </>
  );
}
