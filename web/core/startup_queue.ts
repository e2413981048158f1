// The notices and questions that come by themselves after start, one at a
// time and in a fixed order. A restore that stopped halfway is told before
// anything invites the clerk to act on the data (publishing the own company
// from a half-restored database would spread the damage), so the later ones
// wait until every earlier one has decided it has nothing to say or has been
// dealt with, however slow or fast each one's own check is.

/** The start-up notices and prompts, first to last. */
export const STARTUP_ORDER = ['restore-notice', 'own-profile-prompt'] as const;
export type StartupSlot = (typeof STARTUP_ORDER)[number];

/** `waiting`: still checking; `showing`: on screen (or next in line); `done`: nothing (more) to show. */
export type StartupState = 'waiting' | 'showing' | 'done';

const states = new Map<StartupSlot, StartupState>(STARTUP_ORDER.map((s) => [s, 'waiting']));
const listeners = new Set<() => void>();

export function subscribeStartup(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** A slot tells what it has come to: something to show, or nothing (more). */
export function settleStartup(slot: StartupSlot, state: Exclude<StartupState, 'waiting'>): void {
  if (states.get(slot) === state) return;
  states.set(slot, state);
  for (const l of [...listeners]) l();
}

/** True when every slot before `slot` is done: it may show what it has. */
export function isStartupTurn(slot: StartupSlot): boolean {
  for (const s of STARTUP_ORDER) {
    if (s === slot) return true;
    if (states.get(s) !== 'done') return false;
  }
  return true;
}

/** Every slot's state, for the tests. */
export function startupStates(): Record<StartupSlot, StartupState> {
  return Object.fromEntries(STARTUP_ORDER.map((s) => [s, states.get(s) ?? 'waiting'])) as Record<StartupSlot, StartupState>;
}

/** Back to the state of a fresh start (tests). */
export function resetStartupQueue(): void {
  for (const s of STARTUP_ORDER) states.set(s, 'waiting');
  for (const l of [...listeners]) l();
}
