// The application-wide lock for long and destructive operations, and the queue
// of background work (previews) that must not run during one. It lives on the
// page's single thread: the guarantee rests on there being no pause between
// testing the busy label and setting it.
import { useSyncExternalStore } from 'react';

export class ExclusiveBusyError extends Error {
  readonly label: string;
  constructor(label: string) {
    super(`「${label}」の最中です。終わってからもう一度操作してください。`);
    this.name = 'ExclusiveBusyError';
    this.label = label;
  }
  /** Shown as the message alone, without the class name. */
  override toString(): string {
    return this.message;
  }
}

let busyLabel: string | null = null;
const listeners = new Set<() => void>();
let currentTask: Promise<unknown> | null = null;
let queueTail: Promise<void> = Promise.resolve();

function setBusyLabel(label: string | null): void {
  busyLabel = label;
  for (const listener of [...listeners]) listener();
}

/** The label of the running exclusive operation, or null when idle. */
export function getBusyLabel(): string | null {
  return busyLabel;
}

export function subscribeBusy(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useBusyLabel(): string | null {
  return useSyncExternalStore(subscribeBusy, getBusyLabel, getBusyLabel);
}

/** Refuses (with the running label) while an exclusive operation runs. */
export function assertNotBusy(): void {
  if (busyLabel !== null) throw new ExclusiveBusyError(busyLabel);
}

/**
 * Runs `fn` under `label`. Refused at once, without queueing, while another
 * operation runs; otherwise waits for the background task already running,
 * then runs `fn`. The label is cleared whatever the outcome.
 */
export async function runExclusive<T>(label: string, fn: () => Promise<T>): Promise<T> {
  assertNotBusy();
  setBusyLabel(label);
  try {
    const running = currentTask;
    if (running) await running.catch(() => undefined);
    return await fn();
  } finally {
    setBusyLabel(null);
  }
}

function untilIdle(): Promise<void> {
  return new Promise((resolve) => {
    const listener = () => {
      if (busyLabel === null) {
        listeners.delete(listener);
        resolve();
      }
    };
    listeners.add(listener);
  });
}

/**
 * Queues background work: tasks run one after another in call order, never
 * while an exclusive operation runs. A failure reaches only its own caller.
 */
export function runWhenIdle<T>(fn: () => Promise<T>): Promise<T> {
  const run = queueTail.then(async () => {
    while (busyLabel !== null) await untilIdle();
    // Recorded in the same turn as the idle check, so an exclusive operation
    // starting right after sees it and waits.
    const task = Promise.resolve().then(fn);
    currentTask = task;
    try {
      return await task;
    } finally {
      if (currentTask === task) currentTask = null;
    }
  });
  queueTail = run.then(
    () => undefined,
    () => undefined,
  );
  return run;
}
