// The items of one request that come as documents or copies: their state,
// reasons, expiry dates and received files. The table changes item states
// only through its three callbacks (the caller stores and reloads); it writes
// nothing but the file records themselves (their expiry and their removal).
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { FileText, LoaderCircle, Paperclip } from 'lucide-react';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { todayIso } from '../../data/dates';
import { deleteRequestAttachment, getRequestAttachments, updateAttachmentExpiry } from '../../data/db_requests';
import { isInsideFolder } from '../../data/folder_paths';
import type { ProjectRecord, RequestAttachmentRecord } from '../../data/records';
import { formatBytes } from '../../data/values';
import { ensureProjectFolder } from '../../exchange/request_workflow';
import { ITEM_STATUS_LABELS } from '../../rules/request_items';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { FileViewer } from '../ui/FileViewer';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import { DateText } from './DateText';
import {
  backToPendingMessage,
  EMPTY_ITEMS_TEXT,
  EXPIRY_UNREADABLE,
  expiryRemark,
  headerTexts,
  isPrimeRequestId,
  itemGroups,
  noteLine,
  OLDER_RECORDS_HEADING,
  OLDER_RECORDS_HINT,
  ONLY_OPEN_LABEL,
  PAPER_ONLY_TEXT,
  placeholderText,
  reasonTexts,
  reasonToStore,
  receivedLine,
  removeRecordMessage,
  sortRecords,
  typedExpiry,
  visibleItems,
  type ItemStatus,
  type ReasonKind,
  type SortedRecords,
  type TableItem,
} from './request_items_view';
import { ui, wording } from '../../core/terminology';

/** A callback that answers false (or throws) when the change failed; anything else counts as done. */
type Outcome = Promise<boolean | void> | boolean | void;

export interface RequestItemsTableProps {
  items: readonly TableItem[];
  requestId: string;
  project: Pick<ProjectRecord, 'id' | 'project_name' | 'doc_folder'>;
  /** The caller runs a change: every action is off. */
  busy: boolean;
  /** Changed by the caller to read the file records again. */
  reloadKey: number;
  onReceiveFiles: (item: TableItem) => Outcome;
  onStatus: (item: TableItem, status: ItemStatus, note: string) => Outcome;
  onExpiry: (item: TableItem, date: string) => Outcome;
}

const STATUS_TONES: Readonly<Record<ItemStatus, string>> = {
  received: 'border-green-300 bg-green-50 text-green-800',
  pending: 'border-gray-300 bg-gray-50 text-gray-700',
  rejected: 'border-red-300 bg-red-50 text-red-800',
  waived: 'border-slate-300 bg-slate-100 text-slate-600',
};

const BADGE = 'inline-flex shrink-0 items-center rounded border px-1.5 py-0.5 text-xs font-medium whitespace-nowrap';

function StatusBadge({ status, text }: { status: ItemStatus; text?: string }) {
  return (
    <span className={`${BADGE} ${STATUS_TONES[status]}`} data-status={status}>
      {text ?? ITEM_STATUS_LABELS[status]}
    </span>
  );
}

const EMPTY_RECORDS: SortedRecords = { byItem: new Map(), older: [] };
const NO_FILES: readonly RequestAttachmentRecord[] = [];

interface ReasonLine {
  key: string;
  kind: ReasonKind;
}

/** What a row hands back to the table; one stable object, so rows redraw only when their own data changes. */
interface RowActions {
  receive: (item: TableItem) => void;
  paper: (item: TableItem) => void;
  openReason: (item: TableItem, kind: ReasonKind) => void;
  closeReason: () => void;
  confirmReason: (item: TableItem, kind: ReasonKind, text: string) => Promise<void>;
  askPending: (item: TableItem) => void;
  expiry: (item: TableItem, text: string) => void;
  open: (record: RequestAttachmentRecord) => void;
  remove: (record: RequestAttachmentRecord, older: boolean) => void;
}

function FileLink({ record, disabled, actions, detail }: { record: RequestAttachmentRecord; disabled: boolean; actions: RowActions; detail: string }) {
  return (
    <li className="flex flex-wrap items-center gap-x-3 gap-y-1 text-sm" data-record={record.id}>
      <button type="button" {...action('link')} className={`${action('link').className} min-w-0 break-all`} onClick={() => actions.open(record)}>
        <Paperclip className="h-3.5 w-3.5 shrink-0" aria-hidden />
        {record.file_name}
      </button>
      <span className="text-xs text-gray-500">{detail}</span>
      <button
        type="button"
        {...action('link')}
        className="text-xs text-red-700 underline-offset-2 hover:underline disabled:opacity-50"
        disabled={disabled}
        onClick={() => actions.remove(record, false)}
      >
        記録を外す
      </button>
    </li>
  );
}

function ReasonForm({ item, kind, prime, busy, actions }: { item: TableItem; kind: ReasonKind; prime: boolean; busy: boolean; actions: RowActions }) {
  const [text, setText] = useState('');
  const rt = reasonTexts(kind, prime);
  const stored = reasonToStore(text);
  const id = `item-reason-${item.key}`;
  return (
    <form
      className="flex flex-wrap items-end gap-2 rounded-md border border-gray-200 bg-gray-50 p-2"
      data-reason-line={kind}
      onSubmit={(e) => {
        e.preventDefault();
        if (stored !== null && !busy) void actions.confirmReason(item, kind, stored);
      }}
    >
      <div className="min-w-64 flex-1">
        <label htmlFor={id} className="mb-1 block text-xs font-medium text-gray-700">
          {rt.label}
        </label>
        <input
          id={id}
          type="text"
          // The line opens on the clerk's own press: the reason is what comes next.
          // eslint-disable-next-line jsx-a11y/no-autofocus
          autoFocus
          className="w-full rounded-md border border-gray-300 px-2 py-1 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200"
          placeholder={rt.placeholder}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              actions.closeReason();
            }
          }}
        />
      </div>
      {/* A disabled button shows no tooltip: the wrapper carries it while the reason is blank. */}
      <span title={stored === null ? rt.missing : undefined}>
        <button type="submit" {...action(kind === 'rejected' ? 'danger' : 'primary', 'px-3 py-1')} disabled={busy || stored === null}>
          {rt.button}
        </button>
      </span>
      <button type="button" {...action('secondary', 'px-3 py-1')} onClick={actions.closeReason}>
        やめる
      </button>
    </form>
  );
}

interface ItemRowProps {
  item: TableItem;
  files: readonly RequestAttachmentRecord[];
  prime: boolean;
  busy: boolean;
  receiving: boolean;
  reason: ReasonKind | null;
  today: string;
  actions: RowActions;
}

const ItemRow = memo(function ItemRow({ item, files, prime, busy, receiving, reason, today, actions }: ItemRowProps) {
  const note = noteLine(item);
  const received = receivedLine(item);
  const remark = expiryRemark(item.expiryDate, today);
  const fieldId = `item-expiry-${item.key}`;
  const remarkId = `${fieldId}-remark`;
  return (
    <li className="space-y-2 border-t border-gray-100 py-3 first:border-t-0" data-item={item.key} data-item-status={item.status}>
      <div className="flex flex-wrap items-start gap-2">
        <StatusBadge status={item.status} />
        <div className="min-w-0 flex-1 space-y-0.5">
          <p className="text-sm font-medium text-gray-900">
            {item.target}：{item.title}
          </p>
          {item.detail && <p className="text-xs text-gray-600">{item.detail}</p>}
          {item.placeholder && <p className="text-xs text-gray-600">{placeholderText(prime)}</p>}
          {item.caution && <p className="text-xs text-amber-800">{item.caution}</p>}
          {note && <p className={`text-xs ${item.status === 'rejected' ? 'text-red-800' : 'text-gray-700'}`}>{note}</p>}
          {received && <p className="text-xs text-gray-600">{received}</p>}
        </div>
        <div className="flex items-center gap-2">
          <label htmlFor={fieldId} className="text-xs text-gray-700">
            有効期限
          </label>
          <DateText
            id={fieldId}
            value={item.expiryDate}
            disabled={busy}
            describedBy={remark ? remarkId : undefined}
            onCommit={(t) => actions.expiry(item, t)}
          />
          {remark && (
            <span id={remarkId} className="text-xs font-medium text-red-700">
              {remark}
            </span>
          )}
        </div>
      </div>
      {files.length > 0 ? (
        <ul className="ml-1 space-y-1">
          {files.map((f) => (
            <FileLink key={f.id} record={f} disabled={busy} actions={actions} detail={formatBytes(Number(f.file_size) || 0)} />
          ))}
        </ul>
      ) : (
        item.status === 'received' && <p className="ml-1 text-xs text-gray-600">{PAPER_ONLY_TEXT}</p>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" {...action('secondary', 'px-3 py-1')} disabled={busy} onClick={() => actions.receive(item)}>
          {receiving ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <FileText className="h-4 w-4" aria-hidden />}
          ファイルで受け取る
        </button>
        {item.status !== 'received' && (
          <button type="button" {...action('secondary', 'px-3 py-1')} disabled={busy} onClick={() => actions.paper(item)}>
            紙で受け取った
          </button>
        )}
        {item.status !== 'rejected' && (
          <button
            type="button"
            {...action('secondary', 'px-3 py-1')}
            disabled={busy}
            aria-expanded={reason === 'rejected'}
            onClick={() => actions.openReason(item, 'rejected')}
          >
            不備（出し直し）
          </button>
        )}
        {item.status !== 'waived' && (
          <button
            type="button"
            {...action('secondary', 'px-3 py-1')}
            disabled={busy}
            aria-expanded={reason === 'waived'}
            onClick={() => actions.openReason(item, 'waived')}
          >
            対象外
          </button>
        )}
        {item.status !== 'pending' && (
          <button type="button" {...action('link')} disabled={busy} onClick={() => actions.askPending(item)}>
            未提出に戻す
          </button>
        )}
      </div>
      {reason && <ReasonForm key={reason} item={item} kind={reason} prime={prime} busy={busy} actions={actions} />}
    </li>
  );
});

function OlderRecord({
  record,
  busy,
  today,
  actions,
  onExpiry,
}: {
  record: RequestAttachmentRecord;
  busy: boolean;
  today: string;
  actions: RowActions;
  onExpiry: (r: RequestAttachmentRecord, t: string) => void;
}) {
  const remark = expiryRemark(record.expiry_date ?? '', today);
  const fieldId = `older-expiry-${record.id}`;
  return (
    <li className="flex flex-wrap items-center gap-x-3 gap-y-1 border-t border-gray-100 py-2 text-sm first:border-t-0" data-older-record={record.id}>
      <button type="button" {...action('link')} className={`${action('link').className} min-w-0 break-all`} onClick={() => actions.open(record)}>
        <Paperclip className="h-3.5 w-3.5 shrink-0" aria-hidden />
        {record.file_name}
      </button>
      <span className="text-xs text-gray-500">
        {formatBytes(Number(record.file_size) || 0)}／受領 {(record.added_at ?? '').slice(0, 10)}
      </span>
      <label htmlFor={fieldId} className="text-xs text-gray-700">
        有効期限
      </label>
      <DateText id={fieldId} value={record.expiry_date ?? ''} disabled={busy} onCommit={(t) => onExpiry(record, t)} />
      {remark && <span className="text-xs font-medium text-red-700">{remark}</span>}
      <button
        type="button"
        {...action('link')}
        className="text-xs text-red-700 underline-offset-2 hover:underline disabled:opacity-50"
        disabled={busy}
        onClick={() => actions.remove(record, true)}
      >
        記録を外す
      </button>
    </li>
  );
}

export function RequestItemsTable({ items, requestId, project, busy, reloadKey, onReceiveFiles, onStatus, onExpiry }: RequestItemsTableProps) {
  const { toast } = useToast();
  const prime = isPrimeRequestId(requestId);
  const [records, setRecords] = useState<SortedRecords>(EMPTY_RECORDS);
  const [counter, setCounter] = useState(0);
  const [onlyOpen, setOnlyOpen] = useState(false);
  const [receiving, setReceiving] = useState<string | null>(null);
  const [reason, setReason] = useState<ReasonLine | null>(null);
  const [pendingAsk, setPendingAsk] = useState<TableItem | null>(null);
  const [removal, setRemoval] = useState<{ record: RequestAttachmentRecord; older: boolean } | null>(null);
  const [viewer, setViewer] = useState<{ path: string; name: string } | null>(null);
  const today = todayIso();

  useEffect(() => {
    let current = true;
    getRequestAttachments(requestId).then(
      (rows) => {
        if (current) setRecords(sortRecords(rows));
      },
      (e: unknown) => {
        console.error('受け取ったファイルの記録を読めません:', e);
        if (current) setRecords(EMPTY_RECORDS);
      },
    );
    return () => {
      current = false;
    };
  }, [requestId, reloadKey, items, counter]);

  // The latest props and state for the stable row actions.
  const latest = useRef({ busy, project, onReceiveFiles, onStatus, onExpiry, toast });
  latest.current = { busy, project, onReceiveFiles, onStatus, onExpiry, toast };

  const run = useCallback(async (work: () => Outcome): Promise<boolean> => {
    try {
      return (await work()) !== false;
    } catch (e) {
      latest.current.toast(ui`記録できませんでした: ${describeError(e)}`, 'error');
      return false;
    }
  }, []);

  const actions = useMemo<RowActions>(
    () => ({
      receive: (item) => {
        if (latest.current.busy) return;
        setReceiving(item.key);
        void run(() => latest.current.onReceiveFiles(item)).finally(() => setReceiving(null));
      },
      paper: (item) => {
        if (!latest.current.busy) void run(() => latest.current.onStatus(item, 'received', ''));
      },
      openReason: (item, kind) => setReason({ key: item.key, kind }),
      closeReason: () => setReason(null),
      confirmReason: async (item, kind, text) => {
        const note = reasonToStore(text);
        if (note === null || latest.current.busy) return;
        if (await run(() => latest.current.onStatus(item, kind, note))) setReason((r) => (r && r.key === item.key ? null : r));
      },
      askPending: (item) => setPendingAsk(item),
      expiry: (item, text) => {
        const date = typedExpiry(text);
        if (date === null) {
          latest.current.toast(wording(EXPIRY_UNREADABLE), 'error');
          return;
        }
        if (date !== item.expiryDate) void run(() => latest.current.onExpiry(item, date));
      },
      open: (record) => {
        void (async () => {
          const { project: p } = latest.current;
          if (isInsideFolder(record.file_path, p.doc_folder)) {
            try {
              if ((await ensureProjectFolder(p)) === null) return;
            } catch (e) {
              latest.current.toast(ui`工事フォルダを確かめられませんでした: ${describeError(e)}`, 'error');
              return;
            }
          }
          setViewer({ path: record.file_path, name: record.file_name });
        })();
      },
      remove: (record, older) => setRemoval({ record, older }),
    }),
    [run],
  );

  const saveOlderExpiry = useCallback(
    (record: RequestAttachmentRecord, text: string) => {
      const date = typedExpiry(text);
      if (date === null) {
        toast(wording(EXPIRY_UNREADABLE), 'error');
        return;
      }
      updateAttachmentExpiry(record.id, date).then(
        () => setCounter((n) => n + 1),
        (e: unknown) => toast(ui`有効期限を保存できませんでした: ${describeError(e)}`, 'error'),
      );
    },
    [toast],
  );

  const confirmRemoval = async () => {
    if (!removal) return;
    try {
      await withBackupFirst('delete-project-record', () => deleteRequestAttachment(removal.record.id));
      setRemoval(null);
    } catch (e) {
      toast(ui`記録を外せませんでした: ${describeError(e)}`, 'error');
    } finally {
      setCounter((n) => n + 1);
    }
  };

  const confirmPending = async () => {
    const item = pendingAsk;
    if (!item) return;
    if (await run(() => onStatus(item, 'pending', ''))) setPendingAsk(null);
  };

  const shown = useMemo(() => visibleItems(items, onlyOpen), [items, onlyOpen]);
  const groups = useMemo(() => itemGroups(items, shown), [items, shown]);
  const header = useMemo(() => headerTexts(items), [items]);

  if (items.length === 0 && records.older.length === 0) {
    return (
      <p className="text-sm text-gray-600" data-request-items-empty>
        {EMPTY_ITEMS_TEXT}
      </p>
    );
  }

  return (
    <div className="space-y-3" data-request-items={requestId}>
      {items.length > 0 && (
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-sm font-bold text-gray-900">{header.total}</span>
          {header.badges.map((b) => (
            <StatusBadge key={b.status} status={b.status} text={b.text} />
          ))}
          <label className="ml-auto flex items-center gap-2 text-sm text-gray-800">
            <input type="checkbox" className="h-4 w-4" checked={onlyOpen} onChange={(e) => setOnlyOpen(e.target.checked)} />
            {ONLY_OPEN_LABEL}
          </label>
        </div>
      )}
      {groups.map((g) => (
        <section key={g.docTitle} className="rounded-lg border border-gray-200 bg-white px-3" aria-label={g.docTitle} data-doc-group={g.docTitle}>
          <div className="flex flex-wrap items-baseline justify-between gap-2 border-b border-gray-100 py-2">
            <h4 className="text-sm font-bold text-gray-900">{g.docTitle}</h4>
            <span className="text-xs text-gray-600" data-group-summary>
              {g.summary}
            </span>
          </div>
          <ul>
            {g.items.map((item) => (
              <ItemRow
                key={item.key}
                item={item}
                files={records.byItem.get(item.key) ?? NO_FILES}
                prime={prime}
                busy={busy}
                receiving={receiving === item.key}
                reason={reason && reason.key === item.key ? reason.kind : null}
                today={today}
                actions={actions}
              />
            ))}
          </ul>
        </section>
      ))}
      {records.older.length > 0 && (
        <section className="space-y-1 rounded-lg border border-gray-200 bg-white p-3" aria-label={OLDER_RECORDS_HEADING} data-older-records>
          <h4 className="text-sm font-bold text-gray-900">{OLDER_RECORDS_HEADING}</h4>
          <HintText>{OLDER_RECORDS_HINT}</HintText>
          <ul>
            {records.older.map((r) => (
              <OlderRecord key={r.id} record={r} busy={busy} today={today} actions={actions} onExpiry={saveOlderExpiry} />
            ))}
          </ul>
        </section>
      )}
      <ConfirmDialog
        open={pendingAsk !== null}
        title="未提出に戻す"
        message={pendingAsk ? backToPendingMessage(pendingAsk) : ui``}
        confirmLabel="未提出に戻す"
        variant="warning"
        onConfirm={confirmPending}
        onCancel={() => setPendingAsk(null)}
      />
      <ConfirmDialog
        open={removal !== null}
        title="受け取ったファイルの記録を外す"
        message={removal ? removeRecordMessage(removal.record.file_name, removal.older) : ui``}
        confirmLabel="外す"
        onConfirm={confirmRemoval}
        onCancel={() => setRemoval(null)}
      />
      <FileViewer path={viewer?.path ?? null} name={viewer?.name ?? ''} onClose={() => setViewer(null)} />
    </div>
  );
}
