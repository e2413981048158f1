// One kind of site record (vehicles, chemicals, fire use), driven entirely by
// the kind's definition: the form, the list with expiry remarks, deletion
// after a backup.
import { useRef, useState } from 'react';
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { expiryNote, todayIso } from '../../data/dates';
import { createSiteRecord, deleteSiteRecord, updateSiteRecord } from '../../data/db_projects';
import type { ProjectCompanyRecord, ProjectRecord, SiteRecord } from '../../data/records';
import { SITE_RECORD_KINDS, type SiteRecordKind } from '../../data/site_record_kinds';
import { emptySiteRecord, expiryFields, isSiteRecordComplete, siteRecordToForm, type SiteRecordForm } from '../../data/site_records';
import { MasterFieldsProvider, SelectField, TextField } from '../master/MasterForm';
import { useFormSave } from '../ui/form_save';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { useToast } from '../ui/Toast';
import { CompanyChoice } from './CompanyChoice';
import { projectPeriodText } from './period';
import { ui } from '../../core/terminology';

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v).trim());

export function BringInsEditor({
  kind,
  project,
  records,
  assignedCompanies,
  onChanged,
}: {
  kind: SiteRecordKind;
  project: ProjectRecord;
  records: readonly SiteRecord[];
  assignedCompanies: readonly ProjectCompanyRecord[];
  onChanged: () => Promise<void>;
}) {
  const { toast } = useToast();
  const def = SITE_RECORD_KINDS[kind];
  const T = def.title;
  const [editing, setEditing] = useState<{ record: SiteRecord | null; serial: number } | null>(null);
  const [deleting, setDeleting] = useState<SiteRecord | null>(null);
  const expiries = expiryFields(kind);
  const expiryKeys = new Set(expiries.map((f) => f.key));
  const nameField = def.fields.find((f) => f.key === def.nameKey);
  const today = todayIso();

  const nameOf = (r: SiteRecord) => text(r[def.nameKey]) || `（${nameField?.label ?? ''}なし）`;

  const remove = async () => {
    if (!deleting) return;
    const r = deleting;
    try {
      await withBackupFirst('delete-project-record', () => deleteSiteRecord(kind, r.id));
      setDeleting(null);
      if (editing?.record?.id === r.id) setEditing(null);
      toast(ui`${T}を削除しました`);
      await onChanged();
    } catch (e) {
      setDeleting(null);
      toast(ui`${T}の削除に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <p className="max-w-3xl text-sm text-gray-700">{def.intro}</p>
        <button type="button" {...action('primary')} onClick={() => setEditing({ record: null, serial: Date.now() })}>
          <Plus className="h-4 w-4" aria-hidden />
          {T}を追加
        </button>
      </div>
      {editing && (
        <SiteRecordEditor
          key={editing.serial}
          kind={kind}
          project={project}
          record={editing.record}
          companies={assignedCompanies}
          onClose={() => setEditing(null)}
          onSaved={async (updated) => {
            // Only the editor saved closes: 追加 pressed while it was written opened another one.
            setEditing((open) => (open?.serial === editing.serial ? null : open));
            await onChanged();
            toast(updated ? ui`${T}を更新しました` : ui`${T}を登録しました`);
          }}
        />
      )}
      {records.length === 0 ? (
        <p className="rounded-md border border-dashed border-gray-300 p-4 text-center text-sm text-gray-600">
          {T}が登録されていません（「{T}を追加」から登録してください）
        </p>
      ) : (
        <ul className="divide-y divide-gray-100 rounded-md border border-gray-200">
          {records.map((r) => {
            const name = nameOf(r);
            const summary = [
              r.company_name ? `持込 ${r.company_name}` : '',
              ...def.summaryKeys.filter((k) => !expiryKeys.has(k)).map((k) => text(r[k])),
            ].filter((p) => p !== '');
            return (
              <li key={r.id} className="flex flex-wrap items-center gap-2 px-3 py-2 text-sm">
                <div className="min-w-0 flex-1">
                  <p className="font-medium wrap-anywhere text-gray-900">{name}</p>
                  {summary.length > 0 && <p className="text-xs text-gray-600 wrap-anywhere">{summary.join('｜')}</p>}
                  {expiries
                    .filter((f) => text(r[f.key]) !== '')
                    .map((f) => {
                      const value = text(r[f.key]);
                      const noted = expiryNote(value, today, { flagUnreadable: true });
                      return (
                        <p key={f.key} className={`text-xs ${noted !== value ? 'font-medium text-red-700' : 'text-gray-600'}`}>
                          {f.expiryLabel} {noted}
                        </p>
                      );
                    })}
                </div>
                <button
                  type="button"
                  {...action('secondary', 'px-2 py-1')}
                  aria-label={`${name}を編集`}
                  onClick={() => setEditing({ record: r, serial: Date.now() })}
                >
                  <Pencil className="h-4 w-4" aria-hidden />
                  編集
                </button>
                <button type="button" {...action('danger', 'px-2 py-1')} aria-label={`${name}を削除`} onClick={() => setDeleting(r)}>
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
        title={`${T}を削除`}
        message={deleting ? ui`「${nameOf(deleting)}」を削除しますか？` : ui``}
        confirmLabel="削除"
        onConfirm={remove}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}

function SiteRecordEditor({
  kind,
  project,
  record,
  companies,
  onClose,
  onSaved,
}: {
  kind: SiteRecordKind;
  project: ProjectRecord;
  record: SiteRecord | null;
  companies: readonly ProjectCompanyRecord[];
  onClose: () => void;
  onSaved: (updated: boolean) => Promise<void>;
}) {
  const { toast } = useToast();
  const def = SITE_RECORD_KINDS[kind];
  const T = def.title;
  const [values, setValues] = useState<SiteRecordForm>(() => {
    if (record) return siteRecordToForm(kind, record);
    const form = emptySiteRecord(kind);
    if (def.periodKey) form[def.periodKey] = projectPeriodText(project);
    return form;
  });
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const complete = isSiteRecordComplete(kind, values);

  const submit = async (values: SiteRecordForm) => {
    if (savingRef.current || !isSiteRecordComplete(kind, values)) return;
    savingRef.current = true;
    setSaving(true);
    try {
      if (record) await updateSiteRecord(kind, record.id, values);
      else await createSiteRecord(kind, project.id, values);
      await onSaved(record !== null);
    } catch (e) {
      toast(ui`${T}の保存に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const form = useFormSave(values, submit, setValues);

  return (
    <section aria-labelledby={`${kind}-form-title`} className="space-y-3 rounded-lg border border-blue-200 bg-blue-50/40 p-4">
      <h4 id={`${kind}-form-title`} className="text-sm font-bold text-gray-900">
        {record ? `${T}を編集` : `${T}を追加`}
      </h4>
      <MasterFieldsProvider value={{ idPrefix: kind, values, set: (k, v) => setValues((old) => ({ ...old, [k]: String(v) })), messages: {} }}>
        <form {...form.formProps} className="space-y-3">
          <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
            <div className="md:col-span-2">
              <CompanyChoice
                id={`${kind}-company_id`}
                label="持ち込む会社"
                emptyLabel="（未指定＝自社）"
                hint={`すべての行が同じ会社なら、その会社が「${def.docLabel}」の届出者になります（混在・未指定は自社）。`}
                value={values.company_id ?? ''}
                storedName={record?.company_name ?? null}
                companies={companies}
                onChange={(v) => setValues((old) => ({ ...old, company_id: v }))}
              />
            </div>
            {def.fields.map((f) => {
              const label = f.required ? `${f.label} *` : f.label;
              return (
                <div key={f.key} className={f.wide ? 'md:col-span-2' : ''}>
                  {f.kind === 'select' ? (
                    <SelectField name={f.key} label={label} options={[['', '（未選択）'], ...(f.options ?? []).map((o) => [o, o] as const)]} />
                  ) : (
                    <TextField name={f.key} label={label} kind={f.kind === 'date' ? 'date' : 'text'} placeholder={f.placeholder} />
                  )}
                  {f.hint && <p className="mt-1 text-xs text-gray-500">{f.hint}</p>}
                </div>
              );
            })}
          </div>
          <div className="flex justify-end gap-2">
            <button type="button" {...action('secondary')} onClick={onClose}>
              キャンセル
            </button>
            <button type="submit" {...action('primary')} disabled={saving || !complete}>
              {record ? '更新' : '登録'}
            </button>
          </div>
        </form>
      </MasterFieldsProvider>
    </section>
  );
}
