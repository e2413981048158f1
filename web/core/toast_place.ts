// Where the notification stack goes: in the corner where it covers neither an
// open dialog (whose confirm button it could hide) nor the control the clerk
// has just used (a toast sitting on 「返ってきたファイルを選ぶ」 hides what it
// reports on). Pure geometry, so it can be checked without a page.

export type ToastCorner = 'bottom-right' | 'bottom-left' | 'top-right' | 'top-left';

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The stack's distance from the window's edges (the corner classes' 1rem). */
export const TOAST_MARGIN = 16;

/** The corners in the order they are tried: the usual place first. */
export const TOAST_CORNERS: readonly ToastCorner[] = ['bottom-right', 'bottom-left', 'top-right', 'top-left'];

/** Most notifications shown at once: older ones leave first, so errors that wait to be closed do not pile up over the page. */
export const MAX_TOASTS = 4;

/** The list with `item` added, keeping at most `MAX_TOASTS` (the newest). */
export function withNewToast<T>(items: readonly T[], item: T): readonly T[] {
  const next = [...items, item];
  return next.length > MAX_TOASTS ? next.slice(next.length - MAX_TOASTS) : next;
}

function overlap(a: Box, b: Box): number {
  const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
  const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

/** Whether `box` overlaps any of `others`. */
export function coversAny(box: Box, others: readonly Box[]): boolean {
  return others.some((o) => overlap(box, o) > 0);
}

/** The box of a stack `size` placed in `corner` of a view, `margin` from its edges. */
export function cornerBox(corner: ToastCorner, size: { width: number; height: number }, view: { width: number; height: number }, margin: number): Box {
  const left = corner.endsWith('left') ? margin : view.width - margin - size.width;
  const top = corner.startsWith('top') ? margin : view.height - margin - size.height;
  return { left, top, right: left + size.width, bottom: top + size.height };
}

/** The first corner where the stack covers none of `obstacles`; else the one that covers least. */
export function toastCorner(
  size: { width: number; height: number },
  view: { width: number; height: number },
  obstacles: readonly Box[],
  margin = TOAST_MARGIN,
): ToastCorner {
  let best: ToastCorner = TOAST_CORNERS[0];
  let least = Infinity;
  for (const corner of TOAST_CORNERS) {
    const box = cornerBox(corner, size, view, margin);
    const covered = obstacles.reduce((n, o) => n + overlap(box, o), 0);
    if (covered === 0) return corner;
    if (covered < least) {
      least = covered;
      best = corner;
    }
  }
  return best;
}
