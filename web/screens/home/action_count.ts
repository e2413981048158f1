// The number of today's actions behind the sidebar's home badge. The home page
// announces a fresh number through a window event; otherwise the badge reads
// the alerts itself on each page change and whenever the window gets focus.
import { useEffect, useState } from 'react';
import { collectAlerts } from '../../rules/alerts';
import { pendingRequestNotices } from '../../rules/request_notices';
import { todayActions } from '../../rules/today_actions';

export const ACTION_COUNT_EVENT = 'calverond:action-count';

export function publishActionCount(count: number): void {
  window.dispatchEvent(new CustomEvent(ACTION_COUNT_EVENT, { detail: count }));
}

/** The count an event carries; anything but a whole number of 0 or more hides the badge. */
export function countOfEvent(event: Event): number | null {
  const detail: unknown = (event as CustomEvent<unknown>).detail;
  return typeof detail === 'number' && Number.isInteger(detail) && detail >= 0 ? detail : null;
}

export async function loadActionCount(): Promise<number> {
  const [alerts, notices] = await Promise.all([collectAlerts(), pendingRequestNotices()]);
  return todayActions([...alerts, ...notices]).length;
}

export interface ActionCounter {
  /** Starts a load; its result counts only if nothing newer arrived meanwhile. */
  refresh: () => void;
  /** A number announced by an event: taken at once, and any running load loses. */
  receive: (count: number | null) => void;
  /** Stops all pending loads from setting anything. */
  stop: () => void;
}

export function createActionCounter(load: () => Promise<number>, set: (count: number | null) => void): ActionCounter {
  let serial = 0;
  return {
    refresh() {
      const mine = ++serial;
      load().then(
        (count) => {
          if (mine === serial) set(count);
        },
        (e: unknown) => {
          if (mine !== serial) return;
          console.error('今日やることの件数を読めませんでした', e);
          set(null);
        },
      );
    },
    receive(count) {
      serial += 1;
      set(count);
    },
    stop() {
      serial += 1;
    },
  };
}

/** Today's actions for the badge; null before the first answer and after a failure. */
export function useActionCount(page: string): number | null {
  const [count, setCount] = useState<number | null>(null);
  useEffect(() => {
    const counter = createActionCounter(loadActionCount, setCount);
    const onFocus = () => counter.refresh();
    const onCount = (event: Event) => counter.receive(countOfEvent(event));
    counter.refresh();
    window.addEventListener('focus', onFocus);
    window.addEventListener(ACTION_COUNT_EVENT, onCount);
    return () => {
      counter.stop();
      window.removeEventListener('focus', onFocus);
      window.removeEventListener(ACTION_COUNT_EVENT, onCount);
    };
  }, [page]);
  return count;
}
