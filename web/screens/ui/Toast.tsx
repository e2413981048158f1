// Notifications in the lower right corner, above every other layer.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { CircleCheck, CircleX, TriangleAlert, X } from 'lucide-react';
import { LAYER_TOAST } from './layers';
import type { UiText } from '../../core/terminology';
import { makeToastItem, toastDuration, withoutToast, type ToastItem, type ToastKind } from '../../core/toast_items';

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

export function ToastProvider({ children }: { children: ReactNode }) {
  const [items, setItems] = useState<readonly ToastItem[]>([]);
  const remove = useCallback((id: number) => setItems((list) => withoutToast(list, id)), []);
  const toast = useCallback(
    (message: UiText, kind: ToastKind = 'success') => {
      const item = makeToastItem(message, kind);
      setItems((list) => [...list, item]);
      setTimeout(() => remove(item.id), toastDuration(item.type));
    },
    [remove],
  );
  const api = useMemo(() => ({ toast }), [toast]);
  return (
    <ToastContext.Provider value={api}>
      {children}
      {/* At the end of the body and kept live, so notifications are still read out while a modal is open. */}
      {createPortal(
        <div data-modal-keep="" data-toast-region="" className={`pointer-events-none fixed right-4 bottom-4 ${LAYER_TOAST} flex max-w-md flex-col gap-2`}>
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
