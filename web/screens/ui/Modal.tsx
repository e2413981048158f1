// The one modal layer every dialog of the application is drawn in.
//
// While a modal is open it owns the keyboard: focus moves into it, Tab and
// Shift+Tab cycle inside it, and everything else on the page (the layout, the
// sidebar, lower modals) is inert and hidden from assistive technology. When it
// closes, focus goes back to the element that had it when the modal opened.
// Modals stack: only the topmost one is live, and Escape reaches only it.
import { useEffect, useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useEscapeKey } from './escape';
import { LAYER_CONFIRM, LAYER_MODAL } from './layers';
import { ModalHostContext, pushModal, removeModal, topModalHost } from './modal_stack';

/** Attributes this layer set on elements behind the modals, to give them back unchanged. */
interface SavedAttributes {
  inert: string | null;
  ariaHidden: string | null;
}
const saved = new Map<Element, SavedAttributes>();

function setOrRemove(el: Element, name: string, value: string | null): void {
  if (value === null) el.removeAttribute(name);
  else el.setAttribute(name, value);
}

/** Marks a child of the body that stays live behind a modal: the notifications, which must still be read out. */
const KEEP_LIVE = 'data-modal-keep';

/**
 * Makes every child of the body except the topmost modal (and those marked
 * `KEEP_LIVE`) inert; with no modal, restores what it changed. `leaving` is a
 * modal host about to be removed.
 */
function applyInertness(leaving?: Element): void {
  const top = topModalHost();
  const behind = new Set<Element>();
  if (top) {
    for (const child of Array.from(document.body.children)) {
      if (child === top || child === leaving || child instanceof HTMLScriptElement || child.hasAttribute(KEEP_LIVE)) continue;
      behind.add(child);
    }
  }
  for (const [el, attrs] of [...saved]) {
    if (!behind.has(el)) {
      setOrRemove(el, 'inert', attrs.inert);
      setOrRemove(el, 'aria-hidden', attrs.ariaHidden);
      saved.delete(el);
    }
  }
  for (const el of behind) {
    if (!saved.has(el)) saved.set(el, { inert: el.getAttribute('inert'), ariaHidden: el.getAttribute('aria-hidden') });
    el.setAttribute('inert', '');
    el.setAttribute('aria-hidden', 'true');
  }
}

const TABBABLE = [
  'a[href]',
  'area[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'iframe',
  'summary',
  '[contenteditable]:not([contenteditable="false"])',
  '[tabindex]',
].join(',');

/** The elements inside `root` that Tab can reach, in document order. */
function tabbableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(TABBABLE)).filter((el) => el.tabIndex >= 0 && !el.closest('[inert]') && el.getClientRects().length > 0);
}

export interface ModalProps {
  open: boolean;
  /** Called on Escape while this modal is the topmost; without it Escape does nothing here. */
  onEscape?: () => void;
  /** Called on a click on the dimmed backdrop; without it such a click does nothing. */
  onBackdrop?: () => void;
  /** The element that takes the focus on open; else a child that took it itself (autoFocus), else the first reachable element. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** "confirm" draws above the busy overlay (confirmations); "modal" below it (panels, notices). */
  layer?: 'modal' | 'confirm';
  /** Classes of the area that centres the panel (padding). */
  className?: string;
  /** Test id of the backdrop. */
  backdropTestId?: string;
  children: ReactNode;
}

/**
 * A modal layer: a dimmed backdrop and the children centred above it, drawn
 * at the end of the body. Nothing is drawn while `open` is false.
 */
export function Modal(props: ModalProps) {
  if (!props.open) return null;
  return <OpenModal {...props} />;
}

function OpenModal({ onEscape, onBackdrop, initialFocus, layer = 'modal', className = 'p-6', backdropTestId, children }: ModalProps) {
  const hostRef = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);

  // The host is in the document before any layout effect runs, so the children can take the focus.
  useLayoutEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    const opener = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
    pushModal(host);
    applyInertness();

    if (initialFocus?.current) initialFocus.current.focus();
    else if (!host.contains(document.activeElement)) (tabbableIn(host)[0] ?? panel.current)?.focus();

    return () => {
      removeModal(host);
      applyInertness(host);
      // Back to the opener, unless it went away or another modal now owns the keyboard.
      const owner = topModalHost();
      if (opener && opener.isConnected && (owner === null || owner.contains(opener))) opener.focus();
    };
    // The layer lives exactly as long as this component: the focus target is read once, at open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Tab cycles inside; focus that lands outside (a click on the page behind is blocked by inertness,
  // but a script may move it) is brought back.
  useEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Tab' || topModalHost() !== host) return;
      const items = tabbableIn(host);
      const active = document.activeElement;
      if (items.length === 0) {
        e.preventDefault();
        panel.current?.focus();
        return;
      }
      const first = items[0];
      const last = items[items.length - 1];
      const inside = active instanceof Node && host.contains(active);
      if (!inside) {
        e.preventDefault();
        (e.shiftKey ? last : first).focus();
      } else if (e.shiftKey && (active === first || active === panel.current)) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && active === last) {
        e.preventDefault();
        first.focus();
      }
    };
    const onFocusIn = (e: FocusEvent) => {
      if (topModalHost() !== host) return;
      if (e.target instanceof Node && !host.contains(e.target)) (tabbableIn(host)[0] ?? panel.current)?.focus();
    };
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('focusin', onFocusIn);
    };
  }, []);

  useEscapeKey(onEscape !== undefined, () => onEscape?.(), hostRef);

  return createPortal(
    <ModalHostContext.Provider value={hostRef}>
      <div
        ref={hostRef}
        data-modal-host=""
        className={`fixed inset-0 ${layer === 'confirm' ? LAYER_CONFIRM : LAYER_MODAL} flex items-center justify-center ${className}`}
      >
        <div className="absolute inset-0 bg-black/40" aria-hidden="true" onClick={onBackdrop} data-testid={backdropTestId} />
        <div ref={panel} tabIndex={-1} className="pointer-events-none relative flex max-h-full w-full justify-center outline-none *:pointer-events-auto">
          {children}
        </div>
      </div>
    </ModalHostContext.Provider>,
    document.body,
  );
}
