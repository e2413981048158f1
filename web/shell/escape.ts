// Escape handling that hidden panels can silence.
import { createContext, useContext, useEffect, useRef } from 'react';

/** False inside containers that keep hidden panels mounted (inactive tabs). */
export const EscapeEnabledContext = createContext<boolean>(true);

/** While `active` and enabled by the context, `handler` runs on every Escape press in the window. */
export function useEscapeKey(active: boolean, handler: () => void): void {
  const enabled = useContext(EscapeEnabledContext);
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!active || !enabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') latest.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [active, enabled]);
}
