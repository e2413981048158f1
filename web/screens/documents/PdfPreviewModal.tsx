// A generated document shown before it is saved: its pages drawn in a modal,
// with the save button when saving is offered.
import { X } from 'lucide-react';
import { Modal } from '../ui/Modal';
import { action } from '../ui/buttons';
import { PdfPagePreview } from './PdfPagePreview';

export interface PdfPreviewModalProps {
  open: boolean;
  title: string;
  bytes: Uint8Array | null;
  onClose: () => void;
  onSave?: () => void;
  saving?: boolean;
  saveLabel?: string;
}

export function PdfPreviewModal({ open, title, bytes, onClose, onSave, saving = false, saveLabel = 'この内容で保存' }: PdfPreviewModalProps) {
  const close = () => {
    if (!saving) onClose();
  };
  return (
    <Modal open={open} onEscape={close} onBackdrop={close} className="p-4" backdropTestId="pdf-preview-backdrop">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="pdf-preview-title"
        className="flex max-h-full w-full max-w-5xl flex-col rounded-lg bg-white shadow-xl"
      >
        <div className="flex items-center justify-between gap-2 border-b px-4 py-3">
          <h2 id="pdf-preview-title" className="truncate text-base font-semibold">
            プレビュー: {title}
          </h2>
          <button type="button" {...action('secondary', 'px-2 py-1')} onClick={close} disabled={saving} aria-label="閉じる">
            <X size={16} aria-hidden="true" />
            閉じる
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-auto bg-gray-100 p-3">
          {bytes ? (
            <PdfPagePreview bytes={bytes} />
          ) : (
            <div className="flex items-center justify-center gap-2 py-16 text-sm text-gray-600" role="status">
              <span className="inline-block h-4 w-4 animate-spin rounded-full border-2 border-gray-400 border-t-transparent" aria-hidden="true" />
              プレビューを作成中...
            </div>
          )}
        </div>
        <div className="flex flex-wrap items-center justify-between gap-2 border-t px-4 py-3">
          <p className="text-sm text-gray-700">内容を確認し、問題なければ保存してください</p>
          <div className="flex gap-2">
            <button type="button" {...action('secondary')} onClick={close} disabled={saving}>
              閉じる
            </button>
            {onSave && (
              <button type="button" {...action('primary')} onClick={onSave} disabled={!bytes || saving}>
                {saveLabel}
              </button>
            )}
          </div>
        </div>
      </div>
    </Modal>
  );
}
