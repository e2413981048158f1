// Notifications in a corner of the window, above every other layer: the lower
// right unless that covers an open dialog or the control just used.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { createPortal, flushSync } from 'react-dom';
import { CircleCheck, CircleX, TriangleAlert, X } from 'lucide-react';
import { LAYER_TOAST, LAYER_TOAST_BEHIND } from './layers';
import type { UiText } from '../../core/terminology';
import { makeToastItem, toastDuration, withoutToast, type ToastItem, type ToastKind } from '../../core/toast_items';
import { TOAST_MARGIN, cornerBox, coversAny, toastCorner, withNewToast, type Box, type ToastCorner } from '../../core/toast_place';

export type { ToastKind } from '../../core/toast_items';

export interface ToastApi {
  /** Only finished texts (`ui`/`wording`): a value cannot reach the terminology folding. */
  toast: (message: UiText, kind?: ToastKind) => void;
}

const NOOP: ToastApi = { toast: () => {} };
const ToastContext = createContext<ToastApi>(NOOP);

/** Outside a provider the answer is a `toast` that does nothing. */
export function useToast(): ToastApi {
  return useContext(ToastContext);
}

const STYLES: Record<ToastKind, { box: string; icon: ReactNode }> = {
  success: { box: 'border-green-300 bg-green-50 text-green-900', icon: <CircleCheck className="h-5 w-5 shrink-0 text-green-600" aria-hidden /> },
  error: { box: 'border-red-300 bg-red-50 text-red-900', icon: <CircleX className="h-5 w-5 shrink-0 text-red-600" aria-hidden /> },
  warning: { box: 'border-yellow-300 bg-yellow-50 text-yellow-900', icon: <TriangleAlert className="h-5 w-5 shrink-0 text-yellow-600" aria-hidden /> },
};

const CORNER_CLASS: Record<ToastCorner, string> = {
  'bottom-right': 'right-4 bottom-4',
  'bottom-left': 'left-4 bottom-4',
  'top-right': 'right-4 top-4',
  'top-left': 'left-4 top-4',
};

const box = (el: Element): Box => {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
};

/** How many of the controls used last the stack keeps clear of. */
const RECENT_CONTROLS = 3;

/**
 * What the stack must not cover: open dialogs and the controls the clerk used
 * last that are still on screen. More than one: the last one may have left the
 * page with what it did (a refused action folds its step), and the one used
 * before it is where the clerk is looking.
 */
const openDialogs = (): Box[] => Array.from(document.querySelectorAll('[aria-modal="true"]'), box);

function obstacles(region: HTMLElement, recent: readonly Element[]): Box[] {
  const out = openDialogs();
  const focused = document.activeElement;
  for (const used of focused && focused !== document.body ? [...recent, focused] : recent) {
    if (!used.isConnected || region.contains(used)) continue;
    const b = box(used);
    if (b.right > b.left && b.bottom > b.top) out.push(b);
  }
  return out;
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [items, setItems] = useState<readonly ToastItem[]>([]);
  const [corner, setCorner] = useState<ToastCorner>('bottom-right');
  const [behind, setBehind] = useState(false);
  const region = useRef<HTMLDivElement>(null);
  const recent = useRef<Element[]>([]);
  const remove = useCallback((id: number) => setItems((list) => withoutToast(list, id)), []);
  const toast = useCallback(
    (message: UiText, kind: ToastKind = 'success') => {
      const item = makeToastItem(message, kind);
      setItems((list) => withNewToast(list, item));
      setTimeout(() => remove(item.id), toastDuration(item.type));
    },
    [remove],
  );
  const api = useMemo(() => ({ toast }), [toast]);

  const place = useCallback(() => {
    const el = region.current;
    if (!el || el.childElementCount === 0) return;
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    const view = { width: window.innerWidth, height: window.innerHeight };
    const chosen = toastCorner(size, view, obstacles(el, recent.current));
    setCorner(chosen);
    setBehind(coversAny(cornerBox(chosen, size, view, TOAST_MARGIN), openDialogs()));
  }, []);
  // Placed again whenever the list changes, and when the clerk moves on (a dialog opening takes the focus).
  useLayoutEffect(place, [items, place]);
  useEffect(() => {
    const used = (e: Event) => {
      if (e.target instanceof Element && !region.current?.contains(e.target)) {
        const control = e.target.closest('button, a, input, select, textarea, [tabindex]') ?? e.target;
        recent.current = [control, ...recent.current.filter((c) => c !== control)].slice(0, RECENT_CONTROLS);
      }
      place();
    };
    // The page can move under a standing notification without any press: a step folds, a
    // section opens, the area scrolls. Placed again at once, before that frame is painted.
    const soon = () => {
      if ((region.current?.childElementCount ?? 0) > 0) flushSync(place);
    };
    const moved = new MutationObserver(soon);
    moved.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['hidden', 'open', 'aria-expanded', 'class', 'style'] });
    window.addEventListener('pointerdown', used, true);
    window.addEventListener('focusin', used, true);
    window.addEventListener('scroll', soon, true);
    window.addEventListener('resize', place);
    return () => {
      moved.disconnect();
      window.removeEventListener('pointerdown', used, true);
      window.removeEventListener('focusin', used, true);
      window.removeEventListener('scroll', soon, true);
      window.removeEventListener('resize', place);
    };
  }, [place]);
  return (
    <ToastContext.Provider value={api}>
      {children}
      {/* At the end of the body and kept live, so notifications are still read out while a modal is open. */}
      {createPortal(
        <div
          ref={region}
          data-modal-keep=""
          data-toast-region=""
          data-corner={corner}
          data-behind-dialog={behind ? '' : undefined}
          className={`pointer-events-none fixed ${CORNER_CLASS[corner]} ${behind ? LAYER_TOAST_BEHIND : LAYER_TOAST} flex max-w-md flex-col gap-2`}
        >
          {items.map((item) => {
            const style = STYLES[item.type] ?? STYLES.success;
            return (
              <div
                key={item.id}
                role={item.type === 'error' ? 'alert' : 'status'}
                data-toast-type={item.type}
                className={`pointer-events-auto flex items-start gap-2 rounded-lg border px-4 py-3 text-sm shadow-lg ${style.box}`}
              >
                {style.icon}
                <p className="flex-1 whitespace-pre-wrap break-words">{item.message}</p>
                <button
                  type="button"
                  aria-label="知らせを閉じる"
                  className="shrink-0 rounded p-0.5 opacity-70 hover:opacity-100"
                  onClick={() => remove(item.id)}
                >
                  <X className="h-4 w-4" aria-hidden />
                </button>
              </div>
            );
          })}
        </div>,
        document.body,
      )}
    </ToastContext.Provider>
  );
}
