// Escape handling that hidden panels can silence and that only the topmost
// modal layer hears.
import { createContext, useContext, useEffect, useRef, type RefObject } from 'react';
import { ModalHostContext, topModalHost } from './modal_stack';

/** False inside containers that keep hidden panels mounted (inactive tabs). */
export const EscapeEnabledContext = createContext<boolean>(true);

/** Escape presses already answered by a modal, so a layer below (live again once it closed) does not answer them too. */
const answeredBy = new WeakMap<Event, HTMLElement>();

/**
 * While `active` and enabled by the context, `handler` runs on every Escape
 * press in the window — unless a modal is open that the calling component is
 * not drawn in: then only the topmost modal's handlers hear it. `host` names
 * the modal explicitly for the modal component itself.
 */
export function useEscapeKey(active: boolean, handler: () => void, host?: RefObject<HTMLElement | null>): void {
  const enabled = useContext(EscapeEnabledContext);
  const fromContext = useContext(ModalHostContext);
  const own = host ?? fromContext;
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!active || !enabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      const by = answeredBy.get(e);
      if (by !== undefined && own?.current !== by) return;
      const top = topModalHost();
      if (top !== null) {
        if (own?.current !== top) return;
        answeredBy.set(e, top);
      }
      latest.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [active, enabled, own]);
}
