// After a page is opened from the sidebar, the focus goes to the page's
// heading: a keyboard user starts at the top of the content instead of
// tabbing through the menu again. A page that reads its data first shows the
// heading once its data is read (seconds on a first start), so it is looked
// for until then, unless the user has moved into the page meanwhile.
import { useCallback, useEffect, useRef, type RefObject } from 'react';

const WAIT_MS = 15_000;

export function useHeadingFocus(main: RefObject<HTMLElement | null>, page: string): (run: () => void) => void {
  const wanted = useRef(0);
  useEffect(() => {
    const asked = wanted.current;
    if (asked === 0) return;
    const until = Date.now() + WAIT_MS;
    let frame = requestAnimationFrame(function look() {
      if (wanted.current !== asked || main.current?.contains(document.activeElement)) return;
      const heading = main.current?.querySelector<HTMLElement>('h1');
      if (heading) {
        wanted.current = 0;
        if (!heading.hasAttribute('tabindex')) heading.tabIndex = -1;
        heading.focus({ preventScroll: true });
      } else if (Date.now() < until) frame = requestAnimationFrame(look);
    });
    return () => cancelAnimationFrame(frame);
  }, [main, page]);
  /** Wraps a sidebar navigation so that the heading of the page it opens takes the focus. */
  return useCallback((run: () => void) => {
    wanted.current += 1;
    run();
  }, []);
}
