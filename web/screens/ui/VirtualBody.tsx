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

function scrollTopOf(parent: HTMLElement): number {
  return parent === document.scrollingElement ? window.scrollY : parent.scrollTop;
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

  // Where the table's first row lies in its scrolling area, and the area's
  // height: measured once per change of size (of the table, the area or what
  // it holds, such as a form opening above), so a scroll frame only reads the
  // scroll offset and forces no layout.
  const geometry = useRef<{ parent: HTMLElement; offset: number; height: number } | null>(null);

  const update = useCallback(() => {
    const g = geometry.current;
    if (!g) return;
    const next = rowRange(count, rowHeight, scrollTopOf(g.parent) - g.offset, g.height, OVERSCAN);
    setRange((r) => (r.start === next.start && r.end === next.end ? r : next));
  }, [count, rowHeight]);

  const measure = useCallback(() => {
    const el = body.current;
    const parent = scrollParentOf(el);
    if (!el || !parent) return;
    const view = viewOf(parent);
    geometry.current = { parent, offset: el.getBoundingClientRect().top - view.top + scrollTopOf(parent), height: view.height };
    update();
  }, [update]);

  // On mounting and when the rows change; later moves come through the observer below.
  useLayoutEffect(measure, [measure]);

  useEffect(() => {
    const el = body.current;
    const parent = scrollParentOf(el);
    if (!el || !parent) return;
    let frame = 0;
    const onScroll = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          update();
        });
    };
    const target: HTMLElement | Window = parent === document.scrollingElement ? window : parent;
    target.addEventListener('scroll', onScroll, { passive: true });
    window.addEventListener('resize', measure);
    // A change of size of the table, of the area, or of anything the area holds
    // (a form opening above the table moves it without a scroll).
    const sizes = new ResizeObserver(() => measure());
    sizes.observe(el);
    if (parent !== document.scrollingElement) sizes.observe(parent);
    for (const child of Array.from((parent === document.scrollingElement ? document.body : parent).children)) sizes.observe(child);
    return () => {
      cancelAnimationFrame(frame);
      sizes.disconnect();
      target.removeEventListener('scroll', onScroll);
      window.removeEventListener('resize', measure);
    };
  }, [measure, update]);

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
