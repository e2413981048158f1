// The preview of a list before it is exported: the first 200 rows.
import { LoaderCircle, X } from 'lucide-react';
import { Modal } from '../ui/Modal';
import { action } from '../ui/buttons';

export const PREVIEW_ROWS = 200;

export interface ListPreviewDialogProps {
  open: boolean;
  title: string;
  headers: readonly string[];
  rows: readonly (readonly string[])[];
  loading: boolean;
  onClose: () => void;
  onExport: () => void;
  exporting: boolean;
  exportLabel?: string;
}

export function ListPreviewDialog({
  open,
  title,
  headers,
  rows,
  loading,
  onClose,
  onExport,
  exporting,
  exportLabel = 'この内容で出力',
}: ListPreviewDialogProps) {
  const close = () => {
    if (!exporting) onClose();
  };
  const shown = rows.slice(0, PREVIEW_ROWS);
  const rest = rows.length - shown.length;
  return (
    <Modal open={open} onEscape={close} onBackdrop={close} className="p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="list-preview-title"
        className="flex max-h-[90vh] w-full max-w-5xl flex-col rounded-xl bg-white shadow-2xl"
      >
        <div className="flex items-center justify-between gap-3 border-b border-gray-200 px-5 py-3">
          <h2 id="list-preview-title" className="font-bold text-gray-900">
            プレビュー: {title}
            {!loading && <span className="ml-3 text-sm font-normal text-gray-600">全{rows.length}件</span>}
          </h2>
          <button type="button" onClick={close} disabled={exporting} aria-label="閉じる" className="rounded p-1 text-gray-500 hover:bg-gray-100">
            <X className="h-5 w-5" aria-hidden />
          </button>
        </div>
        <div className="min-h-0 flex-1 overflow-auto px-5 py-3">
          {loading ? (
            <p className="flex items-center gap-2 text-sm text-gray-600">
              <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
              読み込み中...
            </p>
          ) : rows.length === 0 ? (
            <p className="text-sm text-gray-600">データがありません（先に会社・作業員を登録してください）</p>
          ) : (
            <table className="w-full border-collapse text-xs">
              <thead className="sticky top-0 bg-green-50">
                <tr>
                  <th className="border border-gray-200 px-2 py-1 text-right font-medium text-gray-500">#</th>
                  {headers.map((h, i) => (
                    <th key={i} className="border border-gray-200 px-2 py-1 text-left font-medium whitespace-nowrap text-gray-700">
                      {h}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {shown.map((row, r) => (
                  <tr key={r} className="odd:bg-white even:bg-gray-50">
                    <td className="border border-gray-200 px-2 py-1 text-right text-gray-500">{r + 1}</td>
                    {headers.map((_, c) => (
                      <td key={c} title={row[c] ?? ''} className="max-w-48 truncate border border-gray-200 px-2 py-1 whitespace-nowrap">
                        {row[c] ? row[c] : '-'}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
        <div className="flex flex-wrap items-center justify-between gap-3 border-t border-gray-200 px-5 py-3">
          <p className="text-xs text-gray-600">
            {rest > 0 && `先頭200件を表示（残り${rest}件も出力に含まれます）・`}この内容が出力されます（CSV/Excel＝表計算用、PDF＝印刷用の表）
          </p>
          <div className="flex gap-2">
            <button type="button" {...action('secondary')} onClick={close} disabled={exporting}>
              閉じる
            </button>
            <button type="button" {...action('primary')} onClick={onExport} disabled={exporting || loading}>
              {exporting && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
              {exportLabel}
            </button>
          </div>
        </div>
      </div>
    </Modal>
  );
}
