// The prime's own extra documents (pledges, questionnaires …), shared by all
// projects, each with an optional template file that goes into every request
// kit. Deleting one runs only after its automatic backup.
import { useCallback, useEffect, useId, useRef, useState } from 'react';
import { FileUp, LoaderCircle, Pencil, Plus, Trash2 } from 'lucide-react';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { createCustomDoc, deleteCustomDoc, getCustomDocs, updateCustomDoc } from '../../data/db_requests';
import type { CustomDocSummary } from '../../data/records';
import { pickCustomDocTemplate } from '../../exchange/custom_doc_template';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import {
  CUSTOM_DOCS_EMPTY,
  CUSTOM_DOCS_HINT,
  deleteMessage,
  draftInput,
  draftOf,
  entryLines,
  newDraft,
  templateLine,
  withoutTemplate,
  withTemplate,
  type CustomDocDraft,
} from './custom_docs_view';
import { ui, wording } from '../../core/terminology';

export interface CustomDocsEditorProps {
  onChanged: () => void | Promise<void>;
}

const INPUT =
  'w-full rounded-md border border-gray-300 px-3 py-2 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200 aria-[invalid=true]:border-red-500';

function DraftForm({
  draft,
  running,
  onChange,
  onPick,
  onSave,
  onCancel,
}: {
  draft: CustomDocDraft;
  running: boolean;
  onChange: (d: CustomDocDraft) => void;
  onPick: () => void;
  onSave: () => Promise<string | null>;
  onCancel: () => void;
}) {
  const id = useId();
  const [titleError, setTitleError] = useState('');
  const titleRef = useRef<HTMLInputElement>(null);
  const save = async () => {
    const error = await onSave();
    setTitleError(error ?? '');
    if (error) titleRef.current?.focus();
  };
  return (
    <form
      className="space-y-3 rounded-lg border border-blue-200 bg-blue-50/40 p-4"
      aria-label={draft.id === null ? '元請独自の書類を追加' : `「${draft.title}」を直す`}
      data-custom-doc-form
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      <div>
        <label htmlFor={`${id}-title`} className="mb-1 block text-sm font-medium text-gray-700">
          書類の名前 <span className="text-red-600">＊必須</span>
        </label>
        <input
          id={`${id}-title`}
          ref={titleRef}
          type="text"
          className={INPUT}
          placeholder="例: 安全衛生誓約書"
          value={draft.title}
          aria-invalid={titleError ? true : undefined}
          aria-describedby={titleError ? `${id}-title-msg` : undefined}
          onChange={(e) => {
            setTitleError('');
            onChange({ ...draft, title: e.target.value });
          }}
        />
        {titleError && (
          <p id={`${id}-title-msg`} className="mt-1 text-xs text-red-700">
            {titleError}
          </p>
        )}
      </div>
      <fieldset>
        <legend className="mb-1 text-sm font-medium text-gray-700">誰の分を求めるか</legend>
        <div className="flex gap-4">
          {(
            [
              ['company', '会社で1通'],
              ['worker', '作業員ごと'],
            ] as const
          ).map(([value, label]) => (
            <label key={value} className="flex items-center gap-2 text-sm text-gray-800">
              <input type="radio" name={`${id}-target`} checked={draft.target === value} onChange={() => onChange({ ...draft, target: value })} />
              {label}
            </label>
          ))}
        </div>
      </fieldset>
      <div>
        <label htmlFor={`${id}-what`} className="mb-1 block text-sm font-medium text-gray-700">
          記入・用意してもらうもの（依頼書に載ります）
        </label>
        <input
          id={`${id}-what`}
          type="text"
          className={INPUT}
          placeholder="例: 同封の様式に記名押印してください"
          value={draft.what}
          onChange={(e) => onChange({ ...draft, what: e.target.value })}
        />
      </div>
      <label className="flex items-center gap-2 text-sm text-gray-800">
        <input type="checkbox" className="h-4 w-4" checked={draft.defaultOn} onChange={(e) => onChange({ ...draft, defaultOn: e.target.checked })} />
        依頼を作るとき、最初から「求める」にする
      </label>
      <div className="flex flex-wrap items-center gap-3">
        <span className="text-sm text-gray-800" data-template-line>
          {templateLine(draft.templateName)}
        </span>
        <button type="button" {...action('secondary', 'px-3 py-1')} disabled={running} onClick={onPick}>
          <FileUp className="h-4 w-4" aria-hidden />
          同封する様式を選ぶ
        </button>
        {draft.templateName !== '' && (
          <button type="button" {...action('link')} disabled={running} onClick={() => onChange(withoutTemplate(draft))}>
            様式を外す
          </button>
        )}
      </div>
      <div className="flex justify-end gap-2">
        <button type="button" {...action('secondary')} disabled={running} onClick={onCancel}>
          キャンセル
        </button>
        <button type="submit" {...action('primary')} disabled={running}>
          {running && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
          保存
        </button>
      </div>
    </form>
  );
}

export function CustomDocsEditor({ onChanged }: CustomDocsEditorProps) {
  const { toast } = useToast();
  const [docs, setDocs] = useState<CustomDocSummary[] | null>(null);
  const [draft, setDraft] = useState<CustomDocDraft | null>(null);
  const [deleting, setDeleting] = useState<CustomDocSummary | null>(null);
  const [running, setRunning] = useState(false);

  const load = useCallback(async () => {
    try {
      setDocs(await getCustomDocs());
    } catch (e) {
      console.error('元請独自の書類の読み込みに失敗:', e);
      toast(ui`元請独自の書類を読めませんでした: ${describeError(e)}`, 'error');
    }
  }, [toast]);

  useEffect(() => {
    void load();
  }, [load]);

  const pick = async () => {
    if (!draft || running) return;
    setRunning(true);
    try {
      const file = await pickCustomDocTemplate();
      if (file) setDraft((d) => (d ? withTemplate(d, file.name, file.data) : d));
    } catch (e) {
      toast(describeError(e), 'error');
    } finally {
      setRunning(false);
    }
  };

  /** Saves the draft; answers the refusal of the title, or null. */
  const save = async (): Promise<string | null> => {
    if (!draft || running) return null;
    const checked = draftInput(draft);
    if (!checked.ok) {
      toast(wording(checked.error), 'error');
      return checked.error;
    }
    setRunning(true);
    try {
      if (draft.id === null) await createCustomDoc(checked.input);
      else await updateCustomDoc(draft.id, checked.input);
    } catch (e) {
      toast(ui`保存できませんでした: ${describeError(e)}`, 'error');
      return null;
    } finally {
      setRunning(false);
    }
    toast(ui`元請独自の書類を保存しました`, 'success');
    setDraft(null);
    await load();
    await onChanged();
    return null;
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    try {
      await withBackupFirst('delete-custom-doc', () => deleteCustomDoc(Number(deleting.id)));
    } catch (e) {
      toast(ui`削除できませんでした: ${describeError(e)}`, 'error');
      return;
    }
    if (draft?.id === Number(deleting.id)) setDraft(null);
    setDeleting(null);
    await load();
    await onChanged();
  };

  return (
    <section className="space-y-3" aria-label="元請独自の書類" data-custom-docs>
      <HintText>{CUSTOM_DOCS_HINT}</HintText>
      {docs !== null && docs.length === 0 && <p className="text-sm text-gray-600">{CUSTOM_DOCS_EMPTY}</p>}
      {docs !== null && docs.length > 0 && (
        <ul className="divide-y divide-gray-100 rounded-lg border border-gray-200 bg-white">
          {docs.map((d) => (
            <li key={d.id} className="flex flex-wrap items-center gap-x-3 gap-y-1 px-3 py-2" data-custom-doc={d.id}>
              <span className="min-w-0 flex-1 text-sm font-medium text-gray-900">{d.title}</span>
              {entryLines(d).map((line) => (
                <span key={line} className="text-xs text-gray-600">
                  {line}
                </span>
              ))}
              <button type="button" {...action('link')} disabled={running} aria-label={`「${d.title}」を直す`} onClick={() => setDraft(draftOf(d))}>
                <Pencil className="h-3.5 w-3.5" aria-hidden />
                直す
              </button>
              <button
                type="button"
                {...action('link')}
                className="inline-flex items-center gap-1 text-sm text-red-700 underline-offset-2 hover:underline disabled:opacity-50"
                disabled={running}
                aria-label={`「${d.title}」を削除`}
                onClick={() => setDeleting(d)}
              >
                <Trash2 className="h-3.5 w-3.5" aria-hidden />
                削除
              </button>
            </li>
          ))}
        </ul>
      )}
      {draft ? (
        <DraftForm
          key={draft.id ?? 'new'}
          draft={draft}
          running={running}
          onChange={setDraft}
          onPick={() => void pick()}
          onSave={save}
          onCancel={() => setDraft(null)}
        />
      ) : (
        <button type="button" {...action('secondary')} disabled={docs === null} onClick={() => setDraft(newDraft())}>
          <Plus className="h-4 w-4" aria-hidden />
          元請独自の書類を追加
        </button>
      )}
      <ConfirmDialog
        open={deleting !== null}
        title="元請独自の書類を削除"
        message={deleting ? deleteMessage(deleting.title) : ui``}
        confirmLabel="削除"
        onConfirm={confirmDelete}
        onCancel={() => setDeleting(null)}
      />
    </section>
  );
}
