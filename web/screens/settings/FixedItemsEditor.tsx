// Editor of the company's fixed rows of the safety plan and items of the entrant record.
import { useId, useState } from 'react';
import { Plus, RotateCcw, Trash2, X } from 'lucide-react';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { Modal } from '../ui/Modal';
import { action } from '../ui/buttons';
import { describeError } from '../../core/errors';
import { useToast } from '../ui/Toast';
import { saveFormSettingsNow } from '../../output/form_settings';
import { DEFAULT_ENTRANT_EDUCATION_ITEMS, DEFAULT_SAFETY_PLAN_ITEMS, formOptions, setFormOption, type SafetyPlanItem } from '../../output/form_options';
import { FIXED_ITEMS_MAX } from '../../output/safety_plan';
import {
  FIXED_ITEMS_TEXTS as T,
  ITEM_PLACEHOLDER,
  PLAN_HEADINGS,
  PLAN_PLACEHOLDERS,
  addRowLabel,
  addRowLimitTooltip,
  checkFixedItems,
} from '../../output/fixed_items_rules';
import { ui, wording } from '../../core/terminology';

const INPUT = 'w-full rounded-md border border-gray-300 px-2 py-1 text-sm';
const PLAN_KEYS = ['category', 'content', 'responsible', 'schedule'] as const;

export interface FixedItemsEditorProps {
  onClose: () => void;
}

export function FixedItemsEditor({ onClose }: FixedItemsEditorProps) {
  const titleId = useId();
  const { toast } = useToast();
  const [initial] = useState(() => {
    const o = formOptions();
    return JSON.stringify([o.safetyPlanItems, o.entrantEducationItems]);
  });
  const [plan, setPlan] = useState<SafetyPlanItem[]>(() => formOptions().safetyPlanItems.map((r) => ({ ...r })));
  const [items, setItems] = useState<string[]>(() => [...formOptions().entrantEducationItems]);
  const [error, setError] = useState('');
  const [asking, setAsking] = useState(false);
  const [saving, setSaving] = useState(false);
  const dirty = JSON.stringify([plan, items]) !== initial;

  const requestClose = () => {
    if (saving) return;
    if (dirty) setAsking(true);
    else onClose();
  };

  const save = async () => {
    const checked = checkFixedItems(plan, items);
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    setSaving(true);
    try {
      setFormOption('safetyPlanItems', checked.plan);
      setFormOption('entrantEducationItems', checked.items);
      await saveFormSettingsNow();
      toast(wording(T.saved), 'success');
      onClose();
    } catch (e) {
      setError(`${T.saveFailed}${describeError(e)}`);
      toast(ui`${T.saveFailed}${describeError(e)}`, 'error');
    } finally {
      setSaving(false);
    }
  };

  const addButton = (count: number, add: () => void, testId: string) => {
    const full = count >= FIXED_ITEMS_MAX;
    return (
      <span title={full ? addRowLimitTooltip : undefined} className="inline-block">
        <button type="button" {...action('secondary', 'mt-2')} disabled={full} onClick={add} data-testid={testId}>
          <Plus size={14} aria-hidden />
          {addRowLabel(count)}
        </button>
      </span>
    );
  };

  return (
    <>
      <Modal open onEscape={asking ? undefined : requestClose} onBackdrop={requestClose}>
        <div
          role="dialog"
          aria-modal="true"
          aria-labelledby={titleId}
          className="flex max-h-[90vh] w-[860px] max-w-full flex-col rounded-lg bg-white shadow-xl"
          data-testid="fixed-items-editor"
        >
          <div className="flex items-center justify-between border-b border-gray-200 px-5 py-3">
            <h2 id={titleId} className="text-base font-bold text-gray-900">
              {T.title}
            </h2>
            <button type="button" {...action('link')} aria-label="閉じる" onClick={requestClose}>
              <X size={18} aria-hidden />
            </button>
          </div>
          <div className="flex-1 space-y-4 overflow-y-auto px-5 py-4 text-sm text-gray-800">
            <p>{T.explanation}</p>
            <p className="rounded-md bg-amber-50 px-3 py-2 text-amber-900">
              {T.noticeLead}
              <strong>{T.noticeStrong}</strong>
              {T.noticeTail}
            </p>
            <section>
              <h3 className="mb-2 font-bold">{T.planSection}</h3>
              <div className="grid grid-cols-[7rem_1fr_8rem_8rem_2rem] gap-2 text-xs text-gray-600">
                {PLAN_HEADINGS.map((h) => (
                  <span key={h}>{h}</span>
                ))}
                <span />
              </div>
              {plan.map((r, i) => (
                <div key={i} className="mt-1 grid grid-cols-[7rem_1fr_8rem_8rem_2rem] gap-2" data-testid="plan-row">
                  {PLAN_KEYS.map((k) => (
                    <input
                      key={k}
                      className={INPUT}
                      value={r[k]}
                      placeholder={PLAN_PLACEHOLDERS[k]}
                      onChange={(e) => setPlan(plan.map((p, j) => (j === i ? { ...p, [k]: e.target.value } : p)))}
                    />
                  ))}
                  <button
                    type="button"
                    {...action('link')}
                    title={T.deleteRow}
                    aria-label={T.deleteRow}
                    onClick={() => setPlan(plan.filter((_, j) => j !== i))}
                  >
                    <Trash2 size={16} aria-hidden />
                  </button>
                </div>
              ))}
              {addButton(plan.length, () => setPlan([...plan, { category: '', content: '', responsible: '', schedule: '' }]), 'add-plan-row')}
            </section>
            <section>
              <h3 className="mb-2 font-bold">{T.itemSection}</h3>
              {items.map((t, i) => (
                <div key={i} className="mt-1 grid grid-cols-[2rem_1fr_2rem] items-center gap-2" data-testid="item-row">
                  <span className="text-right text-gray-600">{i + 1}.</span>
                  <input
                    className={INPUT}
                    value={t}
                    placeholder={ITEM_PLACEHOLDER}
                    onChange={(e) => setItems(items.map((s, j) => (j === i ? e.target.value : s)))}
                  />
                  <button
                    type="button"
                    {...action('link')}
                    title={T.deleteRow}
                    aria-label={T.deleteRow}
                    onClick={() => setItems(items.filter((_, j) => j !== i))}
                  >
                    <Trash2 size={16} aria-hidden />
                  </button>
                </div>
              ))}
              {addButton(items.length, () => setItems([...items, '']), 'add-item-row')}
            </section>
          </div>
          <div className="flex items-center justify-between border-t border-gray-200 px-5 py-3">
            <button
              type="button"
              {...action('secondary')}
              title={T.resetTooltip}
              onClick={() => {
                setPlan(DEFAULT_SAFETY_PLAN_ITEMS.map((r) => ({ ...r })));
                setItems([...DEFAULT_ENTRANT_EDUCATION_ITEMS]);
                setError('');
              }}
            >
              <RotateCcw size={14} aria-hidden />
              {T.reset}
            </button>
            {/* In the footer, so the refusal is seen without scrolling the lists. */}
            {error !== '' && (
              <p role="alert" className="mx-3 flex-1 text-right text-sm text-red-700">
                {error}
              </p>
            )}
            <div className="flex shrink-0 gap-2">
              <button type="button" {...action('secondary')} onClick={requestClose}>
                {T.cancel}
              </button>
              <button type="button" {...action('primary')} disabled={saving} onClick={() => void save()}>
                {T.save}
              </button>
            </div>
          </div>
        </div>
      </Modal>
      <ConfirmDialog
        open={asking}
        title={T.discardTitle}
        message={wording(T.discardMessage)}
        confirmLabel={T.discard}
        cancelLabel={T.backToEdit}
        variant="warning"
        onConfirm={() => {
          setAsking(false);
          onClose();
        }}
        onCancel={() => setAsking(false)}
      />
    </>
  );
}
