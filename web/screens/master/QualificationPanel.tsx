// The qualifications of one worker, with their entry form. Only the latest
// load counts, so a slow answer never shows one worker's qualifications under
// another's name.
import { useCallback, useEffect, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { withBackupFirst } from '../../data/backup';
import { createQualification, deleteQualification, getQualifications, updateQualification } from '../../data/db';
import type { QualificationInput, QualificationRecord } from '../../data/records';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { describeError } from '../../core/errors';
import { useLeaveGuard } from '../app/leave_guard';
import { useToast } from '../ui/Toast';
import { HandoffCopiesPanel } from '../exchange/HandoffCopiesPanel';
import { MasterFieldsProvider, useCloseConfirm, useDirtyReport, SelectField, TextField, type MasterValues } from './MasterForm';
import { qualificationExpiryBadge } from './qualification_badge';
import { QUALIFICATION_TYPES } from './worker_options';
import { useFormSave } from '../ui/form_save';
import { ui } from '../../core/terminology';

const EMPTY: MasterValues = { qualification_name: '', qualification_type: '技能講習', acquired_date: '', expiry_date: '', certificate_number: '' };
const TONES = { red: 'bg-red-100 text-red-800', yellow: 'bg-yellow-100 text-yellow-800', green: 'bg-green-100 text-green-800' } as const;

export function QualificationPanel({
  workerId,
  workerName,
  onClose,
  onDirtyChange,
}: {
  workerId: number;
  workerName: string;
  onClose: () => void;
  onDirtyChange?: (dirty: boolean) => void;
}) {
  const { toast } = useToast();
  const [list, setList] = useState<QualificationRecord[]>([]);
  const [entry, setEntry] = useState<{ id: number | null; values: MasterValues; initial: string } | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const sectionRef = useRef<HTMLElement>(null);
  const [entryOpened, setEntryOpened] = useState(0);

  // Opened from a row far down a long list: the panel comes into view with the focus in it.
  useEffect(() => {
    sectionRef.current?.querySelector<HTMLElement>('button, input, select')?.focus();
  }, []);
  const [deleting, setDeleting] = useState<QualificationRecord | null>(null);
  const loadNumber = useRef(0);

  const load = useCallback(async () => {
    const n = ++loadNumber.current;
    try {
      const rows = await getQualifications(workerId);
      if (n === loadNumber.current) setList(rows);
    } catch (e) {
      if (n !== loadNumber.current) return;
      console.error('Failed to load qualifications:', e);
      toast(ui`資格情報の読み込みに失敗しました: ${describeError(e)}`, 'error');
    }
  }, [workerId, toast]);

  useEffect(() => {
    setList([]);
    setEntry(null);
    void load();
  }, [load]);

  const dirty = entry !== null && JSON.stringify(entry.values) !== entry.initial;
  useLeaveGuard(dirty, ui`資格の入力が保存されていません。`);
  useDirtyReport(dirty, onDirtyChange);
  // The entry form's own ways out ask before unsaved input is dropped.
  const confirm = useCloseConfirm();
  const unsaved = dirty ? '資格' : null;

  const openEntry = (q: QualificationRecord | null) => {
    const values = q
      ? {
          qualification_name: q.qualification_name,
          qualification_type: q.qualification_type,
          acquired_date: q.acquired_date ?? '',
          expiry_date: q.expiry_date ?? '',
          certificate_number: q.certificate_number ?? '',
        }
      : { ...EMPTY };
    confirm.ask(unsaved, () => {
      setEntry({ id: q?.id ?? null, values, initial: JSON.stringify(values) });
      setEntryOpened((n) => n + 1);
    });
  };

  const set = (name: string, value: string | number) => setEntry((e) => (e ? { ...e, values: { ...e.values, [name]: value } } : e));
  const blankName = !entry || String(entry.values.qualification_name).trim() === '';

  const save = async (clean: MasterValues) => {
    if (!entry || blankName || savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    try {
      const input = { ...clean, worker_id: workerId } as unknown as QualificationInput;
      if (entry.id !== null) await updateQualification(entry.id, input);
      else await createQualification(input);
      setEntry(null);
      await load();
      toast(entry.id !== null ? ui`資格を更新しました` : ui`資格を登録しました`);
    } catch (e) {
      console.error('Failed to save qualification:', e);
      toast(ui`資格の保存に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const form = useFormSave(entry?.values ?? EMPTY, save, (clean) => setEntry((e) => (e ? { ...e, values: clean } : e)));
  const formRef = form.ref;
  // A new or edited qualification: the focus goes into its form.
  useEffect(() => {
    if (entryOpened > 0) formRef.current?.querySelector<HTMLElement>('input, select')?.focus();
  }, [entryOpened, formRef]);

  const confirmDelete = async () => {
    if (!deleting) return;
    const q = deleting;
    try {
      await withBackupFirst('delete-master-record', () => deleteQualification(q.id));
      setDeleting(null);
      await load();
      toast(ui`資格を削除しました`);
    } catch (e) {
      setDeleting(null);
      toast(ui`資格の削除に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  return (
    <div>
      <section ref={sectionRef} aria-label={`${workerName} の資格一覧`} className="space-y-3 rounded-lg border border-gray-200 bg-white p-4">
        <div className="flex items-center justify-between gap-2">
          <h2 className="font-bold text-gray-900">
            {workerName} の資格一覧 <span className="text-sm font-normal text-gray-500">({list.length}件)</span>
          </h2>
          <div className="flex items-center gap-2">
            <button
              type="button"
              {...action('secondary', 'whitespace-nowrap px-2 py-1')}
              onClick={() => (entry ? confirm.ask(unsaved, () => setEntry(null)) : openEntry(null))}
            >
              資格追加
            </button>
            <button
              type="button"
              className="rounded p-1 text-gray-500 hover:bg-gray-100"
              aria-label="パネルを閉じる"
              title="パネルを閉じる"
              onClick={() => confirm.ask(unsaved, onClose)}
            >
              <X className="h-5 w-5" aria-hidden />
            </button>
          </div>
        </div>
        {entry && (
          <MasterFieldsProvider value={{ idPrefix: 'qualification', values: entry.values, set, messages: {} }}>
            <form {...form.formProps} className="space-y-3 rounded-md border border-gray-200 bg-gray-50 p-3">
              <h3 className="text-sm font-bold text-gray-800">{entry.id !== null ? '資格を編集' : '資格を追加'}</h3>
              <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
                <TextField name="qualification_name" label="資格名" required placeholder="例: 玉掛け技能講習" />
                <SelectField name="qualification_type" label="種別" options={QUALIFICATION_TYPES.map((t) => [t, t] as const)} />
                <TextField name="acquired_date" label="取得日" kind="date" />
                <TextField name="expiry_date" label="有効期限" kind="date" />
                <TextField name="certificate_number" label="証明書番号" />
              </div>
              <div className="flex justify-end gap-2">
                <button type="button" {...action('secondary')} onClick={() => confirm.ask(unsaved, () => setEntry(null))}>
                  キャンセル
                </button>
                <button type="submit" {...action('primary')} disabled={blankName || saving}>
                  {entry.id !== null ? '更新' : '登録'}
                </button>
              </div>
            </form>
          </MasterFieldsProvider>
        )}
        {list.length === 0 ? (
          <p className="text-sm text-gray-500">資格が登録されていません</p>
        ) : (
          <ul className="divide-y divide-gray-100">
            {list.map((q) => {
              const badge = qualificationExpiryBadge(q.expiry_date ?? '');
              return (
                <li key={q.id} className="flex items-center justify-between gap-2 py-2 text-sm">
                  <div className="flex min-w-0 items-center gap-2">
                    <span className="truncate font-medium" title={q.qualification_name}>
                      {q.qualification_name}
                    </span>
                    <span className="text-xs text-gray-500">{q.qualification_type}</span>
                    {badge && <span className={`rounded px-1.5 py-0.5 text-xs ${TONES[badge.tone]}`}>{badge.text}</span>}
                  </div>
                  <div className="flex gap-1">
                    <button type="button" {...action('secondary', 'whitespace-nowrap px-2 py-1')} onClick={() => openEntry(q)}>
                      編集
                    </button>
                    <button type="button" {...action('danger', 'whitespace-nowrap px-2 py-1')} onClick={() => setDeleting(q)}>
                      削除
                    </button>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
        <HandoffCopiesPanel workerId={workerId} />
        {confirm.dialog}
        <ConfirmDialog
          open={deleting !== null}
          title="資格を削除"
          message={ui`この資格を削除しますか？`}
          confirmLabel="削除"
          onConfirm={confirmDelete}
          onCancel={() => setDeleting(null)}
        />
      </section>
    </div>
  );
}
