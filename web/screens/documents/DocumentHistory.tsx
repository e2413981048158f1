// Everything the project's documents tab and its neighbours wrote, newest
// first, with the submission result and a memo for each file. Deleting a row
// removes the record only: the saved file stays where it is.
import { memo, useMemo, useRef, useState } from 'react';
import { ChevronDown, ChevronUp, Copy, Trash2 } from 'lucide-react';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { deleteDocument, updateDocumentResult } from '../../data/db_requests';
import type { DocumentRecord } from '../../data/records';
import { DOCUMENT_RESULT_STATUSES, outputTitle, resultStatusOf } from '../../rules/document_types';
import { shortPath } from '../../output/documents_tab_model';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { useToast } from '../ui/Toast';
import { VirtualBody } from '../ui/VirtualBody';
import { SelectBox } from '../ui/SelectBox';
import { ui } from '../../core/terminology';

const ROW_HEIGHT = 44;
const ICON_BUTTON = 'rounded p-1.5 text-gray-600 hover:bg-gray-100 disabled:opacity-40';
const MEMO_PLACEHOLDER = 'メモ（差戻し理由など。個人名・現場名は書かないでください）';

export interface DocumentHistoryProps {
  records: readonly DocumentRecord[];
  /** Reloads the history (and whatever depends on it). */
  onReload: () => Promise<void> | void;
  onSaved: () => void;
}

const text = (v: unknown): string => (v === null || v === undefined ? '' : String(v));

function MemoInput({ record, onSave }: { record: DocumentRecord; onSave: (memo: string) => Promise<void> }) {
  const stored = text(record.result_note);
  const [value, setValue] = useState(stored);
  return (
    <input
      type="text"
      value={value}
      placeholder={MEMO_PLACEHOLDER}
      aria-label={`${outputTitle(text(record.document_type), text(record.pdf_path))}のメモ`}
      title={value === '' ? MEMO_PLACEHOLDER : value}
      className="w-full rounded-md border border-gray-300 px-2 py-1 text-sm"
      onChange={(e) => setValue(e.target.value)}
      onBlur={() => {
        if (value !== stored) void onSave(value);
      }}
    />
  );
}

interface RowActions {
  update: (record: DocumentRecord, status: string, memo: string) => Promise<void>;
  copy: (path: string) => Promise<void>;
  askDelete: (record: DocumentRecord) => void;
}

/** One record; drawn again only when the record itself changes, so scrolling puts in just the rows that come into view. */
const HistoryRow = memo(function HistoryRow({ record: r, index, actions }: { record: DocumentRecord; index: number; actions: RowActions }) {
  const path = text(r.pdf_path);
  const title = outputTitle(text(r.document_type), path);
  return (
    <tr data-row={index} data-history-row={r.id} style={{ height: ROW_HEIGHT }} className="border-t border-gray-100">
      <td className="truncate px-2 font-medium text-gray-900" title={title}>
        {title}
      </td>
      <td className="truncate px-2 text-gray-700 tabular-nums" title={text(r.generated_at)}>
        {text(r.generated_at)}
      </td>
      <td className="truncate px-2 text-gray-600" title={path} data-history-path>
        {path === '' ? '—' : shortPath(path)}
      </td>
      <td className="px-2">
        <SelectBox
          value={resultStatusOf(r.status)}
          aria-label={`${title}の提出結果`}
          className="w-full rounded-md border border-gray-300 bg-white px-1 py-1 text-sm"
          onChange={(e) => void actions.update(r, e.target.value, text(r.result_note))}
        >
          {DOCUMENT_RESULT_STATUSES.map((s) => (
            <option key={s.value} value={s.value}>
              {s.label}
            </option>
          ))}
        </SelectBox>
      </td>
      <td className="px-2">
        {/* A memo keeps the stored status as it is: only the choice beside it writes a result. */}
        <MemoInput key={`${r.id}:${text(r.result_note)}`} record={r} onSave={(memo) => actions.update(r, text(r.status), memo)} />
      </td>
      <td className="px-1 text-right whitespace-nowrap">
        <button
          type="button"
          className={ICON_BUTTON}
          title="保存先パスをコピー"
          aria-label={`${title}の保存先パスをコピー`}
          disabled={path === ''}
          onClick={() => void actions.copy(path)}
        >
          <Copy className="h-4 w-4" aria-hidden />
        </button>
        <button
          type="button"
          className={ICON_BUTTON}
          title="履歴から削除（保存したファイルは消しません）"
          aria-label={`${title}の履歴を削除`}
          onClick={() => actions.askDelete(r)}
        >
          <Trash2 className="h-4 w-4" aria-hidden />
        </button>
      </td>
    </tr>
  );
});

/**
 * Drawn again only when the records or the callbacks change: the tab around
 * it renders once for each of its loads and checks, and every render of the
 * virtual body measures the page, which forces a layout of the whole tab.
 */
export const DocumentHistory = memo(function DocumentHistory({ records, onReload, onSaved }: DocumentHistoryProps) {
  const { toast } = useToast();
  const [open, setOpen] = useState(true);
  const [deleting, setDeleting] = useState<DocumentRecord | null>(null);

  const update = async (record: DocumentRecord, status: string, memo: string) => {
    try {
      await updateDocumentResult(record.id, status, memo);
    } catch (e) {
      toast(ui`提出結果の更新に失敗しました: ${describeError(e)}`, 'error');
    }
    await onReload();
  };

  const copy = async (path: string) => {
    try {
      if (!navigator.clipboard) throw new Error('クリップボードを使えません');
      await navigator.clipboard.writeText(path);
      toast(ui`保存先パスをコピーしました`, 'success');
    } catch {
      toast(ui`パスのコピーに失敗しました`, 'error');
    }
  };

  const confirmDelete = async () => {
    const record = deleting;
    if (!record) return;
    try {
      await withBackupFirst('delete-project-record', () => deleteDocument(record.id));
      setDeleting(null);
      await onReload();
      onSaved();
      toast(ui`履歴を削除しました`, 'success');
    } catch (e) {
      setDeleting(null);
      toast(ui`履歴の削除に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  // The row actions read the latest callbacks through a ref, so the rows' props stay the same while scrolling.
  const latest = useRef({ update, copy, askDelete: (record: DocumentRecord) => setDeleting(record) });
  latest.current = { update, copy, askDelete: (record: DocumentRecord) => setDeleting(record) };
  const actions = useMemo<RowActions>(
    () => ({
      update: (record, status, memo) => latest.current.update(record, status, memo),
      copy: (path) => latest.current.copy(path),
      askDelete: (record) => latest.current.askDelete(record),
    }),
    [],
  );
  const renderRow = (i: number) => <HistoryRow key={records[i].id} record={records[i]} index={i} actions={actions} />;

  const deletingTitle = deleting ? outputTitle(text(deleting.document_type), text(deleting.pdf_path)) : '';
  return (
    <section className="space-y-2" data-document-history>
      <button type="button" {...action('link', 'text-base font-bold text-gray-900')} aria-expanded={open} onClick={() => setOpen((v) => !v)}>
        {open ? <ChevronUp className="h-4 w-4" aria-hidden /> : <ChevronDown className="h-4 w-4" aria-hidden />}
        出力履歴（{records.length}件）
      </button>
      {open &&
        (records.length === 0 ? (
          <p className="rounded-md border border-dashed border-gray-300 bg-white p-4 text-sm text-gray-600">
            まだ出力履歴がありません（PDF保存・Excel差込を行うとここに記録されます）
          </p>
        ) : (
          <div className="max-h-[28rem] overflow-y-auto rounded-lg border border-gray-200 bg-white" data-history-scroll>
            <table className="w-full table-fixed text-sm" aria-label="出力履歴" aria-rowcount={records.length + 1}>
              <colgroup>
                <col style={{ width: '22%' }} />
                <col style={{ width: '15%' }} />
                <col style={{ width: '20%' }} />
                <col style={{ width: '11%' }} />
                <col />
                <col style={{ width: '4.5rem' }} />
              </colgroup>
              <thead className="sticky top-0 z-10 bg-gray-50 text-left text-xs text-gray-600">
                <tr>
                  <th className="px-2 py-2 font-medium">書類</th>
                  <th className="px-2 py-2 font-medium">出力日時</th>
                  <th className="px-2 py-2 font-medium">保存先</th>
                  <th className="px-2 py-2 font-medium">提出結果</th>
                  <th className="px-2 py-2 font-medium">メモ</th>
                  <th className="px-2 py-2 font-medium">
                    <span className="sr-only">操作</span>
                  </th>
                </tr>
              </thead>
              <VirtualBody count={records.length} rowHeight={ROW_HEIGHT} columns={6} renderRow={renderRow} />
            </table>
          </div>
        ))}
      <p className="text-xs text-gray-600">
        ※ 提出結果（受理・差戻しなど）を選んでおくと、フィードバックレポートに集計されます。履歴を削除しても、保存したファイルは消えません。
      </p>
      <ConfirmDialog
        open={deleting !== null}
        title="出力履歴を削除"
        message={
          <span className="whitespace-pre-wrap">{`「${deletingTitle}」の履歴を削除しますか？\n\n削除されるのは記録のみで、保存したファイルは削除されません。`}</span>
        }
        confirmLabel="削除"
        onConfirm={confirmDelete}
        onCancel={() => setDeleting(null)}
      />
    </section>
  );
});
