// A table body that puts only the rows near the view into the page, so a list
// of ten thousand workers opens and filters as fast as a short one. Rows have
// one fixed height; spacers stand in for the rest. The row holding the
// keyboard focus stays in the page, and as Tab moves down the browser scrolls
// the next row into view, which brings the rows after it in.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode } from 'react';
import { rowRange, rowSegments, type RowRange } from './row_window';

const OVERSCAN = 10;
/** Rows shown before the first measurement: about one screenful. */
const FIRST_RANGE_HEIGHT = 1200;

/**
 * The element whose scrolling moves `el`: the nearest ancestor that scrolls,
 * else the document. A wrapper with only `overflow-x: auto` counts as
 * scrolling both ways (CSS turns the other axis to auto), so a virtual table
 * must not sit in one: it would take the wrapper's full height for the view.
 */
export function scrollParentOf(el: HTMLElement | null): HTMLElement | null {
  for (let p = el?.parentElement ?? null; p; p = p.parentElement) {
    const overflow = getComputedStyle(p).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return p;
  }
  return (document.scrollingElement as HTMLElement | null) ?? null;
}

function viewOf(parent: HTMLElement): { top: number; height: number } {
  if (parent === document.scrollingElement) return { top: 0, height: window.innerHeight };
  const r = parent.getBoundingClientRect();
  return { top: r.top, height: parent.clientHeight };
}

export function VirtualBody({
  count,
  rowHeight,
  columns,
  renderRow,
}: {
  count: number;
  rowHeight: number;
  columns: number;
  renderRow: (index: number) => ReactNode;
}) {
  const body = useRef<HTMLTableSectionElement>(null);
  const [range, setRange] = useState<RowRange>(() => rowRange(count, rowHeight, 0, FIRST_RANGE_HEIGHT, 0));
  const [focused, setFocused] = useState<number | null>(null);

  const measure = useCallback(() => {
    const el = body.current;
    const parent = scrollParentOf(el);
    if (!el || !parent) return;
    const view = viewOf(parent);
    const next = rowRange(count, rowHeight, view.top - el.getBoundingClientRect().top, view.height, OVERSCAN);
    setRange((r) => (r.start === next.start && r.end === next.end ? r : next));
  }, [count, rowHeight]);

  // After every render: a form opening above the table moves it without a scroll.
  useLayoutEffect(measure);

  useEffect(() => {
    const parent = scrollParentOf(body.current);
    if (!parent) return;
    let frame = 0;
    const onScroll = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          measure();
        });
    };
    const target: HTMLElement | Window = parent === document.scrollingElement ? window : parent;
    target.addEventListener('scroll', onScroll, { passive: true });
    window.addEventListener('resize', onScroll);
    return () => {
      cancelAnimationFrame(frame);
      target.removeEventListener('scroll', onScroll);
      window.removeEventListener('resize', onScroll);
    };
  }, [measure]);

  const onFocus = (e: FocusEvent) => {
    const row = (e.target as HTMLElement).closest<HTMLElement>('tr[data-row]');
    if (!row) return;
    const index = Number(row.dataset.row);
    setFocused(index);
    // The rows either side of the focus are put in at once, before the next
    // key press: a held-down Tab outruns the scroll event.
    setRange((r) =>
      index - 1 < r.start || index + 2 > r.end
        ? { start: Math.max(0, Math.min(r.start, index - OVERSCAN)), end: Math.min(count, Math.max(r.end, index + OVERSCAN + 1)) }
        : r,
    );
  };
  const onBlur = (e: FocusEvent) => {
    if (!body.current?.contains(e.relatedTarget)) setFocused(null);
  };

  const clipped = { start: Math.min(range.start, count), end: Math.min(range.end, count) };
  return (
    <tbody ref={body} onFocus={onFocus} onBlur={onBlur}>
      {/* One flat keyed list: a nested array per run would be remounted when a
          spacer appears before it, taking the keyboard focus with it. */}
      {rowSegments(count, clipped, focused !== null && focused < count ? focused : null).flatMap<ReactNode>((s, i) =>
        s.kind === 'gap'
          ? [
              <tr key={`gap-${i}`} aria-hidden="true" style={{ height: s.rows * rowHeight }}>
                <td colSpan={columns} className="p-0" />
              </tr>,
            ]
          : Array.from({ length: s.end - s.start }, (_, k) => renderRow(s.start + k)),
      )}
    </tbody>
  );
}
