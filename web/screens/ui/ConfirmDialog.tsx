// The confirmation asked before every destructive or irreversible action.
import { useRef, useState, type ReactElement, type ReactNode } from 'react';
import { LoaderCircle, TriangleAlert } from 'lucide-react';
import { action } from './buttons';
import { Modal } from './Modal';
import type { UiText } from '../../core/terminology';

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  /** A finished text (`ui`/`wording`) or an element that lays one out. */
  message: UiText | ReactElement;
  confirmLabel?: string;
  cancelLabel?: string;
  variant?: 'danger' | 'warning';
  /** May be asynchronous; the dialog stays open until the caller closes it. */
  onConfirm: () => void | Promise<void>;
  onCancel: () => void;
  children?: ReactNode;
}

export function ConfirmDialog({
  open,
  title,
  message,
  confirmLabel = '実行',
  cancelLabel = 'キャンセル',
  variant = 'danger',
  onConfirm,
  onCancel,
  children,
}: ConfirmDialogProps) {
  const [running, setRunning] = useState(false);
  const runningRef = useRef(false);
  const confirmRef = useRef<HTMLButtonElement>(null);

  const cancel = () => {
    if (!runningRef.current) onCancel();
  };

  const confirm = async () => {
    if (runningRef.current) return;
    runningRef.current = true;
    setRunning(true);
    try {
      await onConfirm();
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  const danger = variant === 'danger';
  return (
    <Modal open={open} layer="confirm" className="p-4" onEscape={cancel} onBackdrop={cancel} initialFocus={confirmRef} backdropTestId="confirm-backdrop">
      <div role="alertdialog" aria-modal="true" aria-labelledby="confirm-dialog-title" className="relative w-full max-w-md rounded-xl bg-white p-6 shadow-2xl">
        <div className="flex items-start gap-4">
          <div className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-full ${danger ? 'bg-red-100' : 'bg-yellow-100'}`}>
            <TriangleAlert className={`h-5 w-5 ${danger ? 'text-red-600' : 'text-yellow-600'}`} aria-hidden />
          </div>
          <div className="min-w-0 flex-1">
            <h2 id="confirm-dialog-title" className="text-base font-bold text-gray-900">
              {title}
            </h2>
            <div className="mt-2 text-sm whitespace-pre-wrap text-gray-700">{message}</div>
            {children}
          </div>
        </div>
        <div className="mt-6 flex justify-end gap-2">
          <button type="button" {...action('secondary')} disabled={running} onClick={cancel}>
            {cancelLabel}
          </button>
          <button type="button" ref={confirmRef} {...action(danger ? 'danger' : 'primary')} disabled={running} onClick={confirm}>
            {running && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
            {confirmLabel}
          </button>
        </div>
      </div>
    </Modal>
  );
}
