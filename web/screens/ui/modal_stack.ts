// The open modal layers, lowest first, shared by the modal component and the
// Escape hook (so Escape reaches only the topmost layer).
import { createContext, type RefObject } from 'react';

const stack: HTMLElement[] = [];

export function pushModal(host: HTMLElement): void {
  stack.push(host);
}

export function removeModal(host: HTMLElement): void {
  const at = stack.indexOf(host);
  if (at >= 0) stack.splice(at, 1);
}

/** The host element of the topmost open modal, or null when none is open. */
export function topModalHost(): HTMLElement | null {
  return stack.length > 0 ? stack[stack.length - 1] : null;
}

/** The host element of the modal a component is drawn in; null outside every modal. */
export const ModalHostContext = createContext<RefObject<HTMLElement | null> | null>(null);
