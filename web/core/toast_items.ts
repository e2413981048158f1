// The notification list's pure parts: ids, durations and list updates.
import type { UiText } from './terminology';

export type ToastKind = 'success' | 'warning' | 'error';

export interface ToastItem {
  id: number;
  message: UiText;
  type: ToastKind;
}

/** How long each kind stays on screen. */
const TOAST_DURATION_MS: Readonly<Record<ToastKind, number>> = { error: 15000, warning: 10000, success: 6000 };

export function toastDuration(kind: ToastKind): number {
  return TOAST_DURATION_MS[kind] ?? TOAST_DURATION_MS.success;
}

let lastId = 0;

/** One counter for the whole run; the first id is 1. */
function nextToastId(): number {
  lastId += 1;
  return lastId;
}

/** The message is final (`ui`/`wording`): its values are shown as they are. */
export function makeToastItem(message: UiText, type: ToastKind = 'success'): ToastItem {
  return { id: nextToastId(), message, type };
}

/** Removal is by id, so removing an item that is already gone changes nothing. */
export function withoutToast(items: readonly ToastItem[], id: number): readonly ToastItem[] {
  return items.some((t) => t.id === id) ? items.filter((t) => t.id !== id) : items;
}
