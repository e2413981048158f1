// The document copies received from Pellumo for one worker or company, with
// a viewer and the removal of a copy's record (its file stays).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Eye, FileImage, Unlink } from 'lucide-react';
import { withBackupFirst } from '../../data/backup/backup';
import { deleteHandoffCopy, getHandoffCopies, type HandoffCopyRecord } from '../../exchange/handoff_store';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { describeError } from '../../core/errors';
import { FileViewer } from '../ui/FileViewer';
import { COPIES_TEXTS as T, copiesHeading, copiesLoadFailed, copyPageLabels, copyRemoveFailed } from './handoff_copy_labels';
import { applyTerminology, wording } from '../../core/terminology';
import { useToast } from '../ui/Toast';

export type HandoffCopiesPanelProps = { workerId: number; companyId?: undefined } | { companyId: number; workerId?: undefined };

export function HandoffCopiesPanel(props: HandoffCopiesPanelProps) {
  const { toast } = useToast();
  const target = useMemo(
    () => (props.workerId !== undefined ? { workerId: props.workerId } : { companyId: props.companyId }),
    [props.workerId, props.companyId],
  );
  const [copies, setCopies] = useState<HandoffCopyRecord[]>([]);
  const [viewing, setViewing] = useState<HandoffCopyRecord | null>(null);
  const [removing, setRemoving] = useState<HandoffCopyRecord | null>(null);
  const loadSerial = useRef(0);

  const load = useCallback(async () => {
    const serial = ++loadSerial.current;
    try {
      const rows = await getHandoffCopies(target);
      if (serial === loadSerial.current) setCopies(rows);
    } catch (e) {
      if (serial === loadSerial.current) toast(copiesLoadFailed(describeError(e)), 'error');
    }
  }, [target, toast]);

  useEffect(() => {
    void load();
  }, [load]);

  const labels = useMemo(() => copyPageLabels(copies), [copies]);

  const remove = async () => {
    if (!removing) return;
    try {
      await withBackupFirst('delete-master-record', () => deleteHandoffCopy(removing.id));
    } catch (e) {
      toast(copyRemoveFailed(describeError(e)), 'error');
      return;
    }
    setRemoving(null);
    await load();
    toast(wording(T.removed));
  };

  return (
    <section className="space-y-2" data-handoff-copies>
      <h3 className="flex items-center gap-1.5 text-sm font-bold text-gray-900">
        <FileImage className="h-4 w-4 text-gray-500" aria-hidden />
        {copiesHeading(copies.length)}
      </h3>
      <p className="text-xs text-gray-600">{T.note}</p>
      {copies.length === 0 ? (
        <p className="rounded border border-dashed border-gray-300 px-3 py-2 text-sm text-gray-500">{T.none}</p>
      ) : (
        <ul className="divide-y divide-gray-200 rounded border border-gray-200">
          {copies.map((c) => (
            <li key={c.id} className="flex items-center gap-3 px-3 py-2" data-copy-id={c.id}>
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm text-gray-900">
                  {applyTerminology(c.doc_type)} ／ {labels.get(c.id)}
                </p>
                <p className="text-xs text-gray-600">
                  {T.takenAt}
                  {c.taken_at.slice(0, 10)}
                  {c.expiry_date ? `${T.expiry}${c.expiry_date}` : ''}
                </p>
              </div>
              <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => setViewing(c)}>
                <Eye className="h-4 w-4" aria-hidden />
                {T.open}
              </button>
              <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => setRemoving(c)}>
                <Unlink className="h-4 w-4" aria-hidden />
                {T.remove}
              </button>
            </li>
          ))}
        </ul>
      )}
      <FileViewer path={viewing?.file_path ?? null} name={viewing?.file_name ?? ''} onClose={() => setViewing(null)} />
      <ConfirmDialog
        open={removing !== null}
        variant="danger"
        title={T.confirmTitle}
        message={wording(T.confirmMessage)}
        confirmLabel={T.remove}
        onConfirm={remove}
        onCancel={() => setRemoving(null)}
      />
    </section>
  );
}
