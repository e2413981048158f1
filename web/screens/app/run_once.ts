import { useEffect, useRef } from 'react';

/**
 * Runs start-up work once per mounted component, also under strict mode,
 * which runs effects twice in development but keeps refs across the two.
 */
export function useRunOnce(work: () => void): void {
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    work();
    // The work is taken as it was at the first mount.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
