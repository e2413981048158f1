// The terms of use again, with the date of consent, from the sidebar.
import { useEffect, useState } from 'react';
import { FileText, LoaderCircle, X } from 'lucide-react';
import { action } from '../../ui/buttons';
import { Modal } from '../../ui/Modal';
import { applyTerminology } from '../../../core/terminology';
import { failureText, fetchEulaStatus, type EulaStatus } from './eula';
import { formatAgreedAt, termsVersionLabel } from './terms_markdown';
import { TermsDocument } from './TermsDocument';

export function TermsViewer({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [status, setStatus] = useState<EulaStatus | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    let live = true;
    setError(null);
    fetchEulaStatus()
      .then((s) => live && setStatus(s))
      .catch((e) => {
        console.error('[TermsViewer]', e);
        if (live) setError(failureText(e));
      });
    return () => {
      live = false;
    };
  }, [open]);

  return (
    <Modal open={open} onEscape={onClose} onBackdrop={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="terms-viewer-title"
        className="relative flex h-[85vh] w-full max-w-3xl flex-col overflow-hidden rounded-xl bg-white shadow-2xl"
      >
        <header className="flex items-center gap-2 bg-green-800 px-5 py-3 text-white">
          <FileText className="h-5 w-5" aria-hidden />
          <h2 id="terms-viewer-title" className="flex-1 font-bold">
            利用規約（使用許諾契約）
          </h2>
          <button type="button" aria-label="閉じる" title="閉じる" className="rounded p-1 hover:bg-green-700" onClick={onClose}>
            <X className="h-5 w-5" aria-hidden />
          </button>
        </header>
        <div className="flex gap-6 border-b border-gray-200 px-5 py-2 text-xs text-gray-600">
          {status?.agreed_at && <span>同意日時: {formatAgreedAt(status.agreed_at)}</span>}
          {status && <span>条文の版: {termsVersionLabel(status.terms_sha256)}</span>}
        </div>
        <div className="flex min-h-0 flex-1 flex-col p-4">
          {error !== null ? (
            <p role="alert" className="text-sm text-red-700">
              利用規約を読み込めませんでした（{applyTerminology(error)}）
            </p>
          ) : status ? (
            <TermsDocument text={status.terms_text} className="min-h-0 flex-1" />
          ) : (
            <p className="flex items-center gap-2 text-sm text-gray-600">
              <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
              読み込み中…
            </p>
          )}
        </div>
        <footer className="flex justify-end border-t border-gray-200 px-5 py-3">
          <button type="button" {...action('secondary')} onClick={onClose}>
            閉じる
          </button>
        </footer>
      </div>
    </Modal>
  );
}
