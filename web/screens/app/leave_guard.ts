// The registry of unsaved input that guarded navigation asks before leaving a
// screen: one entry per mounted component with unsaved input, in the order the
// entries were first registered.
import { useEffect, useRef } from 'react';
import type { UiText } from '../../core/terminology';

const unsaved = new Map<unknown, UiText>();

/** Sets (keeping its place when already there) or, with null, removes an entry. */
export function setUnsavedMessage(key: unknown, message: UiText | null): void {
  if (message === null) unsaved.delete(key);
  else unsaved.set(key, message);
}

/** The message of the earliest registered entry, or null. */
export function firstUnsavedMessage(): UiText | null {
  for (const message of unsaved.values()) return message;
  return null;
}

/** Registers `message` while `dirty`; the entry goes when clean again or unmounted. */
export function useLeaveGuard(dirty: boolean, message: UiText): void {
  const key = useRef<object>(null);
  if (key.current === null) key.current = {};
  useEffect(() => {
    const k = key.current;
    setUnsavedMessage(k, dirty ? message : null);
  }, [dirty, message]);
  useEffect(() => {
    const k = key.current;
    return () => setUnsavedMessage(k, null);
  }, []);
}
