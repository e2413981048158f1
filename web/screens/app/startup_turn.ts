// A start-up notice's place in the queue, as a hook.
import { useSyncExternalStore } from 'react';
import { isStartupTurn, subscribeStartup, type StartupSlot } from '../../core/startup_queue';

/** True once every notice before this one has been dealt with. */
export function useStartupTurn(slot: StartupSlot): boolean {
  return useSyncExternalStore(subscribeStartup, () => isStartupTurn(slot));
}
