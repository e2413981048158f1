// After a page is opened from the sidebar, the focus goes to the page's
// heading: a keyboard user starts at the top of the content instead of
// tabbing through the menu again. A page that reads its data first shows the
// heading a little later, so it is looked for over a few frames.
import { useCallback, useEffect, useRef, type RefObject } from 'react';

const FRAMES = 60;

export function useHeadingFocus(main: RefObject<HTMLElement | null>, page: string): (run: () => void) => void {
  const wanted = useRef(0);
  useEffect(() => {
    const asked = wanted.current;
    if (asked === 0) return;
    let frames = 0;
    let frame = requestAnimationFrame(function look() {
      if (wanted.current !== asked) return;
      const heading = main.current?.querySelector<HTMLElement>('h1');
      if (heading) {
        wanted.current = 0;
        if (!heading.hasAttribute('tabindex')) heading.tabIndex = -1;
        heading.focus({ preventScroll: true });
      } else if (++frames < FRAMES) frame = requestAnimationFrame(look);
    });
    return () => cancelAnimationFrame(frame);
  }, [main, page]);
  /** Wraps a sidebar navigation so that the heading of the page it opens takes the focus. */
  return useCallback((run: () => void) => {
    wanted.current += 1;
    run();
  }, []);
}
