// Stand-ins for parts whose work comes later.
import type { ComponentType } from 'react';

/** A stand-in for an invisible part: renders nothing. */
export function pendingPart<P extends object>(): ComponentType<P> {
  return function PendingPart() {
    return null;
  };
}
