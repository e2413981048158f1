// What a list page keeps across a reload of the window: its search, filters
// and scroll position, in the session's storage under a key per page. Storage
// that cannot be read or written is ignored, and a stored value of the wrong
// type falls back to the default, so an old or damaged entry never breaks the page.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { scrollParentOf } from '../ui/VirtualBody';

const PREFIX = 'calverond.page.';

type Store = Pick<Storage, 'getItem' | 'setItem'>;

function sessionStore(): Store | null {
  try {
    return typeof globalThis.sessionStorage === 'object' && globalThis.sessionStorage !== null ? globalThis.sessionStorage : null;
  } catch {
    return null;
  }
}

export function readView<T extends Record<string, string | number | boolean>>(page: string, defaults: T, store: Store | null = sessionStore()): T {
  let stored: unknown = null;
  try {
    stored = JSON.parse(store?.getItem(PREFIX + page) ?? 'null');
  } catch {
    stored = null;
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return { ...defaults };
  const out: Record<string, string | number | boolean> = { ...defaults };
  for (const [k, v] of Object.entries(defaults)) {
    const s = (stored as Record<string, unknown>)[k];
    if (typeof s === typeof v && (typeof s !== 'number' || Number.isFinite(s))) out[k] = s as string | number | boolean;
  }
  return out as T;
}

export function writeView(page: string, view: Record<string, string | number | boolean>, store: Store | null = sessionStore()): void {
  try {
    store?.setItem(PREFIX + page, JSON.stringify(view));
  } catch {
    // Full or refused storage: the page works, it only forgets on reload.
  }
}

/** A page's search and filters, read once when it mounts (then `override` applied) and written on every change. */
export function usePageView<T extends Record<string, string | number | boolean>>(
  page: string,
  defaults: () => T,
  override: Partial<T> = {},
): [T, (change: Partial<T>) => void] {
  const [view, setView] = useState<T>(() => ({ ...readView(page, defaults()), ...override }));
  useEffect(() => {
    writeView(page, view);
  }, [page, view]);
  const update = (change: Partial<T>) => setView((v) => ({ ...v, ...change }));
  return [view, update];
}

/**
 * Puts the page's scroll position back once its list is shown (`ready`), then
 * follows it. Following starts only after the restore, so the reset to the top
 * that every page change makes is never taken for the user's position.
 */
export function useKeptScroll(page: string, ready: boolean, anchor: RefObject<HTMLElement | null>): void {
  const parentRef = useRef<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (!ready || parentRef.current) return;
    const parent = scrollParentOf(anchor.current);
    if (!parent) return;
    parentRef.current = parent;
    const saved = readView(`${page}.scroll`, { top: 0 }).top;
    if (saved > 0) parent.scrollTop = saved;
  }, [page, ready, anchor]);
  useEffect(() => {
    const parent = parentRef.current;
    if (!ready || !parent) return;
    let frame = 0;
    const onScroll = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          writeView(`${page}.scroll`, { top: Math.round(parent.scrollTop) });
        });
    };
    parent.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      cancelAnimationFrame(frame);
      parent.removeEventListener('scroll', onScroll);
    };
  }, [page, ready]);
}
