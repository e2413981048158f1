// The running operation of the settings-and-data page and its last message,
// kept outside the page: an import or sample operation runs outside the
// exclusive lock, so leaving the page must not forget that it still runs
// (returning shows the page busy again, and its result when it ends).
import { useSyncExternalStore } from 'react';
import type { UiText } from '../../core/terminology';

export type DataToolsOperation = 'idle' | 'importing' | 'exporting' | 'backing-up' | 'restoring' | 'sample';

export interface BannerMessage {
  text: UiText;
  type: 'success' | 'error' | 'warning';
  details: UiText[];
  /** Increases with every message, so the same text shown twice is a new message. */
  serial: number;
}

export interface ImportProgress {
  /** What is being imported, as the pressed button names it ("作業員取込"). */
  button: string;
  done: number;
  total: number;
}

interface StoreState {
  operation: DataToolsOperation;
  /** Rows done of a long import, shown beside the import's buttons while it runs. */
  progress: ImportProgress | null;
  message: BannerMessage | null;
  /** Increases after a restore, an import or a sample operation: the backup list reads again. */
  refresh: number;
}

let state: StoreState = { operation: 'idle', progress: null, message: null, refresh: 0 };
const listeners = new Set<() => void>();

function set(patch: Partial<StoreState>): void {
  state = { ...state, ...patch };
  for (const l of [...listeners]) l();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useDataToolsState(): StoreState {
  return useSyncExternalStore(subscribe, () => state);
}

export function dataToolsState(): StoreState {
  return state;
}

/** A message without details hides itself after this long; one with details stays until closed. */
export const BANNER_HIDE_MS = 8000;
let hideTimer: ReturnType<typeof setTimeout> | null = null;

function stopHideTimer(): void {
  if (hideTimer !== null) clearTimeout(hideTimer);
  hideTimer = null;
}

export function showMessage(text: UiText, type: BannerMessage['type'], details: UiText[] = []): void {
  // An earlier message's timer must not take this one away before its own time.
  stopHideTimer();
  set({ message: { text, type, details, serial: (state.message?.serial ?? 0) + 1 } });
  if (details.length === 0) hideTimer = setTimeout(clearMessage, BANNER_HIDE_MS);
}

export function clearMessage(): void {
  stopHideTimer();
  set({ message: null });
}

export function setProgress(progress: ImportProgress | null): void {
  set({ progress });
}

export function bumpRefresh(): void {
  set({ refresh: state.refresh + 1 });
}

/**
 * Runs the page's operation unless one already runs; answers undefined when
 * refused. The state outlives the page, so a second page instance sees it.
 */
export async function runOperation<T>(operation: Exclude<DataToolsOperation, 'idle'>, fn: () => Promise<T>): Promise<T | undefined> {
  if (state.operation !== 'idle') return undefined;
  set({ operation, progress: null });
  try {
    return await fn();
  } finally {
    set({ operation: 'idle', progress: null });
  }
}

/** Test use only: back to the first state. */
export function resetDataToolsStore(): void {
  stopHideTimer();
  state = { operation: 'idle', progress: null, message: null, refresh: 0 };
}
