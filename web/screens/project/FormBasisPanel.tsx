// Cell-by-cell confirmation of where and how the registered forms of other
// primes are filled in. Every action runs alone under the exclusive lock;
// saving a basis takes the import backup first.
import { useId, useRef, useState } from 'react';
import { ChevronDown, ChevronUp, FileSpreadsheet, LoaderCircle, Plus } from 'lucide-react';
import { describeError } from '../../core/errors';
import { EXCLUSIVE_LABELS } from '../../core/exclusive_labels';
import { runExclusive } from '../../core/exclusive';
import { todayIso } from '../../data/dates';
import { BASIS_SAVED, saveFormBasis } from '../../exchange/form_basis_save';
import type { FormBasis } from '../../exchange/form_types';
import { chooseWriteTemplates } from '../../exchange/write_templates';
import { loadWriteState, updateWriteState, type ExternalFormTemplates } from '../../exchange/write_state';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { HintText } from '../ui/HintText';
import { SelectBox } from '../ui/SelectBox';
import { useToast } from '../ui/Toast';
import {
  BASES_HINT,
  BASES_ORDER_PARAGRAPHS,
  basisHeading,
  edited,
  editedField,
  keyOptions,
  NO_BASES_TEXT,
  OWNER_OPTIONS,
  REQUIREMENT_OPTIONS,
  typedGroup,
  typedNumber,
  withAddedField,
  withFieldKey,
} from './basis_view';
import { DateText } from './DateText';
import { ui, type UiText, wording } from '../../core/terminology';

export interface FormBasisPanelProps {
  projectId: number;
  onChanged: () => void | Promise<void>;
}

const INPUT = 'w-full rounded-md border border-gray-300 px-2 py-1 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200';
const CELL = 'px-1 py-1 align-top';

/** The error's own message, or "処理できません" when it has none. */
function failureText(e: unknown): UiText {
  const own = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return own.trim() === '' ? ui`処理できません` : describeError(e);
}

function TextInput({
  id,
  label,
  value,
  onChange,
  className = '',
}: {
  id: string;
  label: string;
  value: string;
  onChange: (v: string) => void;
  className?: string;
}) {
  return (
    <div className={className}>
      <label htmlFor={id} className="mb-1 block text-xs font-medium text-gray-700">
        {label}
      </label>
      <input id={id} type="text" className={INPUT} value={value} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

function BasisEditor({ basis, running, onChange, onSave }: { basis: FormBasis; running: boolean; onChange: (b: FormBasis) => void; onSave: () => void }) {
  const id = useId();
  const [open, setOpen] = useState(false);
  const keys = keyOptions(basis.form);
  const policy = basis.agePolicy ?? { on: '', under: -1, atLeast: -1 };
  return (
    <li className="rounded-lg border border-gray-200 bg-white" data-basis={basis.id}>
      <button
        type="button"
        className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm font-medium text-gray-900 hover:bg-gray-50"
        aria-expanded={open}
        aria-controls={`${id}-body`}
        onClick={() => setOpen((v) => !v)}
      >
        {open ? <ChevronUp className="h-4 w-4 shrink-0" aria-hidden /> : <ChevronDown className="h-4 w-4 shrink-0" aria-hidden />}
        <span className="min-w-0 flex-1">{basisHeading(basis)}</span>
      </button>
      <div id={`${id}-body`} hidden={!open} className="space-y-3 border-t border-gray-100 p-3">
        {open && (
          <>
            <p className="text-xs break-all text-gray-600">基準原本：{basis.source}</p>
            <div className="grid gap-3 sm:grid-cols-2">
              <TextInput
                id={`${id}-version`}
                label="原本の版・記入要領の参照箇所"
                value={basis.version}
                onChange={(v) => onChange(edited(basis, { version: v }))}
              />
              <TextInput id={`${id}-by`} label="確認者" value={basis.checkedBy} onChange={(v) => onChange(edited(basis, { checkedBy: v }))} />
            </div>
            {basis.form === 'age' && (
              <div className="flex flex-wrap items-end gap-4" data-age-policy>
                <div>
                  <label htmlFor={`${id}-on`} className="mb-1 block text-xs font-medium text-gray-700">
                    年齢の基準日
                  </label>
                  <DateText id={`${id}-on`} value={policy.on} onCommit={(t) => onChange(edited(basis, { agePolicy: { ...policy, on: t } }))} />
                </div>
                <TextInput
                  id={`${id}-under`}
                  label="この年齢未満を報告"
                  className="w-40"
                  value={policy.under < 0 ? '' : String(policy.under)}
                  onChange={(v) => onChange(edited(basis, { agePolicy: { ...policy, under: typedNumber(v) } }))}
                />
                <TextInput
                  id={`${id}-atleast`}
                  label="この年齢以上を報告"
                  className="w-40"
                  value={policy.atLeast < 0 ? '' : String(policy.atLeast)}
                  onChange={(v) => onChange(edited(basis, { agePolicy: { ...policy, atLeast: typedNumber(v) } }))}
                />
              </div>
            )}
            <div className="overflow-x-auto">
              <table className="w-full min-w-[56rem] border-collapse text-sm" aria-label={`${basis.sheet}の記入欄`}>
                <thead>
                  <tr className="text-left text-xs text-gray-600">
                    <th className={`${CELL} w-24 font-medium`}>記入セル（結合セルは左上）</th>
                    <th className={`${CELL} font-medium`}>記入する項目</th>
                    <th className={`${CELL} w-32 font-medium`}>区画名</th>
                    <th className={`${CELL} font-medium`}>誰の情報か</th>
                    <th className={`${CELL} w-24 font-medium`}>明細番号（共通欄は -1、1人目・1台目は 0）</th>
                    <th className={`${CELL} font-medium`}>この書類を要求した場合の必要区分</th>
                    <th className={`${CELL} w-48 font-medium`}>必須の根拠・記入指示</th>
                  </tr>
                </thead>
                <tbody>
                  {basis.fields.map((f, i) => (
                    <tr key={i} className="border-t border-gray-100" data-basis-field={i}>
                      <td className={CELL}>
                        <input
                          type="text"
                          className={`${INPUT} uppercase`}
                          aria-label={`${i + 1}行目 記入セル`}
                          value={f.address}
                          onChange={(e) => onChange(editedField(basis, i, { address: e.target.value.toUpperCase().trim() }))}
                        />
                      </td>
                      <td className={CELL}>
                        <SelectBox
                          className={INPUT}
                          aria-label={`${i + 1}行目 記入する項目`}
                          value={f.key}
                          onChange={(e) => onChange(withFieldKey(basis, i, e.target.value))}
                        >
                          {!keys.some(([k]) => k === f.key) && <option value={f.key}>{f.label || f.key}</option>}
                          {keys.map(([k, label]) => (
                            <option key={k} value={k}>
                              {label}
                            </option>
                          ))}
                        </SelectBox>
                      </td>
                      <td className={CELL}>
                        <input
                          type="text"
                          className={INPUT}
                          aria-label={`${i + 1}行目 区画名`}
                          value={f.section}
                          onChange={(e) => onChange(editedField(basis, i, { section: e.target.value }))}
                        />
                      </td>
                      <td className={CELL}>
                        <SelectBox
                          className={INPUT}
                          aria-label={`${i + 1}行目 誰の情報か`}
                          value={f.owner}
                          onChange={(e) => onChange(editedField(basis, i, { owner: e.target.value as FormBasis['fields'][number]['owner'] }))}
                        >
                          {OWNER_OPTIONS.map(([v, label]) => (
                            <option key={v} value={v}>
                              {label}
                            </option>
                          ))}
                        </SelectBox>
                      </td>
                      <td className={CELL}>
                        <input
                          type="number"
                          min={-1}
                          step={1}
                          className={INPUT}
                          aria-label={`${i + 1}行目 明細番号`}
                          value={String(f.group)}
                          onChange={(e) => onChange(editedField(basis, i, { group: typedGroup(e.target.value) }))}
                        />
                      </td>
                      <td className={CELL}>
                        <SelectBox
                          className={INPUT}
                          aria-label={`${i + 1}行目 必要区分`}
                          value={f.requirement}
                          onChange={(e) => onChange(editedField(basis, i, { requirement: e.target.value as FormBasis['fields'][number]['requirement'] }))}
                        >
                          {REQUIREMENT_OPTIONS.map(([v, label]) => (
                            <option key={v} value={v}>
                              {label}
                            </option>
                          ))}
                        </SelectBox>
                      </td>
                      <td className={CELL}>
                        <input
                          type="text"
                          className={INPUT}
                          aria-label={`${i + 1}行目 必須の根拠・記入指示`}
                          value={f.reason}
                          onChange={(e) => onChange(editedField(basis, i, { reason: e.target.value }))}
                        />
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            <div className="flex flex-wrap items-center gap-2">
              <button type="button" {...action('secondary', 'px-3 py-1')} disabled={running} onClick={() => onChange(withAddedField(basis))}>
                <Plus className="h-4 w-4" aria-hidden />
                候補にない欄を追加
              </button>
              <span className="flex-1" />
              <button type="button" {...action('primary')} disabled={running} onClick={onSave}>
                原本と照合した対応を保存
              </button>
            </div>
          </>
        )}
      </div>
    </li>
  );
}

export function FormBasisPanel({ projectId, onChanged }: FormBasisPanelProps) {
  const { toast } = useToast();
  const [state, setState] = useState<ExternalFormTemplates | null>(null);
  const [running, setRunning] = useState(false);
  const runningRef = useRef(false);

  const runOne = async (work: () => Promise<void>) => {
    if (runningRef.current) return;
    runningRef.current = true;
    setRunning(true);
    try {
      await work();
    } catch (e) {
      toast(failureText(e), 'error');
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  const openRegistered = () =>
    runOne(async () => {
      setState(await runExclusive(EXCLUSIVE_LABELS.fieldBasisCheck, () => loadWriteState(projectId)));
    });

  const addTemplates = () =>
    runOne(async () => {
      const stored = await runExclusive(EXCLUSIVE_LABELS.fieldBasisCheck, async () => {
        const added = await chooseWriteTemplates(todayIso());
        if (!added) return null;
        return await updateWriteState(projectId, (s) => ({ ...s, templates: [...s.templates, ...added] }));
      });
      if (!stored) return;
      setState(stored);
      await onChanged();
    });

  const changeBasis = (t: number, b: number, next: FormBasis) =>
    setState((s) =>
      s
        ? {
            ...s,
            templates: s.templates.map((tpl, ti) => (ti === t ? { ...tpl, bases: tpl.bases.map((x, bi) => (bi === b ? next : x)) } : tpl)),
          }
        : s,
    );

  const save = (t: number, b: number) =>
    runOne(async () => {
      const template = state?.templates[t];
      const basis = template?.bases[b];
      if (!template || !basis) return;
      const stored = await saveFormBasis(projectId, template.data, basis, todayIso());
      setState(stored);
      toast(wording(BASIS_SAVED), 'success');
      await onChanged();
    });

  return (
    <section className="space-y-3" aria-labelledby="form-basis-heading" data-form-basis>
      <h4 id="form-basis-heading" className="text-sm font-bold text-gray-900">
        原本・記入要領と記入欄の基準
      </h4>
      <HintText>{BASES_HINT}</HintText>
      <Disclosure label="確認の順序と記入主体">
        {BASES_ORDER_PARAGRAPHS.map((p) => (
          <p key={p} className="mb-2 last:mb-0">
            {p}
          </p>
        ))}
      </Disclosure>
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" {...action('secondary')} disabled={running} onClick={() => void openRegistered()}>
          <FileSpreadsheet className="h-4 w-4" aria-hidden />
          登録済み原本の記入欄を確認
        </button>
        <button type="button" {...action('secondary')} disabled={running} onClick={() => void addTemplates()}>
          <Plus className="h-4 w-4" aria-hidden />
          基準にする原本を追加
        </button>
        {state && (
          <button type="button" {...action('link')} disabled={running} onClick={() => setState(null)}>
            編集を閉じる
          </button>
        )}
        {running && <LoaderCircle className="h-4 w-4 animate-spin text-gray-500" aria-label="処理中" />}
      </div>
      {state && (
        <ul className="space-y-3" data-basis-templates>
          {state.templates.map((tpl, t) => (
            <li key={t} className="space-y-2" data-basis-template={tpl.name}>
              <p className="text-sm font-medium text-gray-900">{tpl.name}</p>
              {tpl.bases.length === 0 ? (
                <p className="text-sm text-gray-600">{NO_BASES_TEXT}</p>
              ) : (
                <ul className="space-y-2">
                  {tpl.bases.map((b, bi) => (
                    <BasisEditor key={b.id} basis={b} running={running} onChange={(next) => changeBasis(t, bi, next)} onSave={() => void save(t, bi)} />
                  ))}
                </ul>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
