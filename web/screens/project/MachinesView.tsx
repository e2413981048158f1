// Machines brought onto the site: the form (with the inspection and insurance
// fields of the specific kinds), the list and deletion after a backup.
import { useRef, useState } from 'react';
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { createMachine, deleteMachine, updateMachine } from '../../data/db_projects';
import { isCertifiedMachineKind, MACHINE_KINDS } from '../../data/machine_kinds';
import type { MachineRecord, ProjectRecord } from '../../data/records';
import { MasterFieldsProvider, SelectField, TextField } from '../master/MasterForm';
import { useFormSave } from '../ui/form_save';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import { CompanyChoice } from './CompanyChoice';
import { projectPeriodText } from './period';
import type { StructureData } from './structure_data';
import { ui } from '../../core/terminology';

const MACHINE_FIELDS = [
  'company_id',
  'machine_kind',
  'machine_name',
  'specification',
  'manufacturer',
  'inspection_date',
  'operator',
  'qualification_name',
  'use_period',
  'self_inspection_date',
  'certificate_expiry',
  'insurance_company',
  'insurance_expiry',
] as const;

type MachineForm = Record<(typeof MACHINE_FIELDS)[number], string>;

const KIND_OPTIONS: readonly (readonly [string, string])[] = [['', '（未選択＝一般）'], ...MACHINE_KINDS.map((k) => [k, k] as const)];

function machineForm(machine: MachineRecord | null, project: ProjectRecord): MachineForm {
  const form = Object.fromEntries(MACHINE_FIELDS.map((k) => [k, ''])) as MachineForm;
  if (machine === null) {
    form.use_period = projectPeriodText(project);
    return form;
  }
  for (const k of MACHINE_FIELDS) {
    const v = machine[k];
    form[k] = v === null || v === undefined ? '' : String(v);
  }
  return form;
}

function machineSummary(m: MachineRecord): string {
  return [
    isCertifiedMachineKind(m.machine_kind) ? m.machine_kind : '',
    m.company_name ? `持込 ${m.company_name}` : '',
    m.specification,
    m.operator,
    m.inspection_date?.trim() ? `点検 ${m.inspection_date}` : '',
  ]
    .map((p) => String(p ?? '').trim())
    .filter((p) => p !== '')
    .join('｜');
}

export function MachinesView({ project, data, onChanged }: { project: ProjectRecord; data: StructureData; onChanged: () => Promise<void> }) {
  const { toast } = useToast();
  const [editing, setEditing] = useState<{ machine: MachineRecord | null; serial: number } | null>(null);
  const [deleting, setDeleting] = useState<MachineRecord | null>(null);

  const remove = async () => {
    if (!deleting) return;
    const m = deleting;
    try {
      await withBackupFirst('delete-project-record', () => deleteMachine(m.id));
      setDeleting(null);
      if (editing?.machine?.id === m.id) setEditing(null);
      toast(ui`持込機械を削除しました`);
      await onChanged();
    } catch (e) {
      setDeleting(null);
      toast(ui`持込機械の削除に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <HintText className="max-w-3xl">
          登録した機械が、種別に応じて「持込機械等使用届」（一般）または「移動式クレーン／車両系建設機械等使用届」にそのまま印字されます（多台数は自動でページ分け）
        </HintText>
        <button type="button" {...action('primary')} onClick={() => setEditing({ machine: null, serial: Date.now() })}>
          <Plus className="h-4 w-4" aria-hidden />
          機械を追加
        </button>
      </div>
      {editing && (
        <MachineEditor
          key={editing.serial}
          project={project}
          machine={editing.machine}
          data={data}
          onClose={() => setEditing(null)}
          onSaved={async (updated) => {
            // Only the editor saved closes: 追加 pressed while it was written opened another one.
            setEditing((open) => (open?.serial === editing.serial ? null : open));
            toast(updated ? ui`持込機械を更新しました` : ui`持込機械を登録しました`);
            await onChanged();
          }}
        />
      )}
      {data.machines.length === 0 ? (
        <p className="rounded-md border border-dashed border-gray-300 p-4 text-center text-sm text-gray-600">
          持込機械が登録されていません（「機械を追加」から登録してください）
        </p>
      ) : (
        <ul className="divide-y divide-gray-100 rounded-md border border-gray-200">
          {data.machines.map((m) => {
            const name = m.machine_name || '（機械名なし）';
            return (
              <li key={m.id} className="flex flex-wrap items-center gap-2 px-3 py-2 text-sm">
                <div className="min-w-0 flex-1">
                  <p className="font-medium wrap-anywhere text-gray-900">{name}</p>
                  <p className="text-xs text-gray-600 wrap-anywhere">{machineSummary(m)}</p>
                </div>
                <button
                  type="button"
                  {...action('secondary', 'px-2 py-1')}
                  aria-label={`${name}を編集`}
                  onClick={() => setEditing({ machine: m, serial: Date.now() })}
                >
                  <Pencil className="h-4 w-4" aria-hidden />
                  編集
                </button>
                <button type="button" {...action('danger', 'px-2 py-1')} aria-label={`${name}を削除`} onClick={() => setDeleting(m)}>
                  <Trash2 className="h-4 w-4" aria-hidden />
                  削除
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <ConfirmDialog
        open={deleting !== null}
        title="持込機械を削除"
        message={deleting ? ui`「${deleting.machine_name}」を削除しますか？` : ui``}
        confirmLabel="削除"
        onConfirm={remove}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}

function MachineEditor({
  project,
  machine,
  data,
  onClose,
  onSaved,
}: {
  project: ProjectRecord;
  machine: MachineRecord | null;
  data: StructureData;
  onClose: () => void;
  onSaved: (updated: boolean) => Promise<void>;
}) {
  const { toast } = useToast();
  const [values, setValues] = useState<MachineForm>(() => machineForm(machine, project));
  const [message, setMessage] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const specific = isCertifiedMachineKind(values.machine_kind);
  const title = machine ? '持込機械を編集' : '持込機械を追加';

  const submit = async (values: MachineForm) => {
    if (savingRef.current) return;
    if (values.machine_name.trim() === '') {
      setMessage('機械名を入れてください');
      return;
    }
    savingRef.current = true;
    setSaving(true);
    try {
      if (machine) await updateMachine(machine.id, values);
      else await createMachine(project.id, values);
      await onSaved(machine !== null);
    } catch (e) {
      toast(ui`持込機械の保存に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const form = useFormSave(values, submit, setValues);

  return (
    <section aria-labelledby="machine-form-title" className="space-y-3 rounded-lg border border-blue-200 bg-blue-50/40 p-4">
      <h4 id="machine-form-title" className="text-sm font-bold text-gray-900">
        {title}
      </h4>
      <MasterFieldsProvider
        value={{
          idPrefix: 'machine',
          values,
          set: (k, v) => setValues((old) => ({ ...old, [k]: String(v) })),
          messages: message ? { machine_name: message } : {},
        }}
      >
        <form {...form.formProps} className="space-y-3">
          <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
            <CompanyChoice
              id="machine-company_id"
              label="持込会社"
              emptyLabel="（未指定）"
              hint="機械を持ち込む会社（下請）。提出依頼の突き合わせと、持込機械等使用届の持込会社欄に使います。"
              value={values.company_id}
              storedName={machine?.company_name ?? null}
              companies={data.projectCompanies}
              onChange={(v) => setValues((old) => ({ ...old, company_id: v }))}
            />
            <div>
              <SelectField name="machine_kind" label="種別" options={KIND_OPTIONS} />
              <p className="mt-1 text-xs text-gray-500">
                移動式クレーン・車両系建設機械・高所作業車・フォークリフトは「移動式クレーン／車両系建設機械等使用届」に、それ以外は「持込機械等使用届」に載ります。
              </p>
            </div>
            <TextField name="machine_name" label="機械名" required placeholder="例: バックホウ" />
            <TextField name="specification" label="規格・性能" placeholder="例: 0.45m3 クローラ式" />
            <TextField name="manufacturer" label="製造者（メーカー）" />
            <TextField name="inspection_date" label="直近点検日" kind="date" />
            <TextField name="operator" label="取扱者" placeholder="例: 見本 太郎" />
            <TextField name="qualification_name" label="取扱者の資格" placeholder="例: 車両系建設機械運転技能講習" />
            <TextField name="use_period" label="使用期間" placeholder="例: 2026-04-01 〜 2026-12-20" />
            {specific && (
              <>
                <TextField
                  name="self_inspection_date"
                  label="年次の自主検査日（特定自主検査）"
                  kind="date"
                  hint="1年を過ぎると届出と期限通知に印が付きます。"
                />
                <TextField name="certificate_expiry" label="移動式クレーン検査証の有効期限" kind="date" />
                <TextField name="insurance_company" label="任意保険の会社" />
                <TextField name="insurance_expiry" label="任意保険の満了日" kind="date" />
              </>
            )}
          </div>
          <div className="flex justify-end gap-2">
            <button type="button" {...action('secondary')} onClick={onClose}>
              キャンセル
            </button>
            <button type="submit" {...action('primary')} disabled={saving}>
              {machine ? '更新' : '登録'}
            </button>
          </div>
        </form>
      </MasterFieldsProvider>
    </section>
  );
}
