// Form pieces shared by the company, worker and project forms: fields that show
// their own message, keyboard handling for a day at the keyboard, and the close
// guard that asks before unsaved input is thrown away.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { SelectBox } from '../ui/SelectBox';
import { fieldMarks, normalizeFieldValue, type TextKind } from '../ui/form_save';
import { useLeaveGuard } from '../app/leave_guard';
import { oneLine } from './master_text';
import { ui } from '../../core/terminology';

export type MasterValues = Record<string, string | number>;

interface FieldContext {
  idPrefix: string;
  values: MasterValues;
  set: (name: string, value: string | number) => void;
  messages: Record<string, string>;
}

const Ctx = createContext<FieldContext | null>(null);

export function MasterFieldsProvider({ value, children }: { value: FieldContext; children: ReactNode }) {
  return <Ctx.Provider value={value}>{children}</Ctx.Provider>;
}

function useFields(): FieldContext {
  const c = useContext(Ctx);
  if (!c) throw new Error('master form field outside its form');
  return c;
}

function fieldId(prefix: string, name: string): string {
  return `${prefix}-${name}`;
}

const INPUT =
  'w-full rounded-md border border-gray-300 px-3 py-2 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200 aria-[invalid=true]:border-red-500';

function Label({ id, label, required }: { id: string; label: string; required?: boolean }) {
  return (
    <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-700">
      {label}
      {required && <span className="ml-0.5 text-red-600">*</span>}
    </label>
  );
}

function FieldMessage({ id, message }: { id: string; message: string | undefined }) {
  if (!message) return null;
  return (
    <p id={id} className="mt-1 text-xs text-red-700">
      {message}
    </p>
  );
}

/** A one-line text field. Dates are text (an imported "S55.4.1" stays visible); leaving rewrites what reads as a date. */
export function TextField({
  name,
  label,
  required,
  placeholder,
  kind = 'text',
  list,
  hint,
  srLabel,
}: {
  name: string;
  label: string;
  required?: boolean;
  placeholder?: string;
  kind?: TextKind;
  list?: string;
  hint?: ReactNode;
  srLabel?: string;
}) {
  const { idPrefix, values, set, messages } = useFields();
  const id = fieldId(idPrefix, name);
  const message = messages[name];
  const value = String(values[name] ?? '');
  const onBlur = () => {
    const n = normalizeFieldValue(kind, value);
    if (n !== value) set(name, n);
  };
  return (
    <div>
      <Label id={id} label={label} required={required} />
      <input
        id={id}
        type="text"
        className={INPUT}
        value={value}
        placeholder={kind === 'date' ? (placeholder ?? 'YYYY-MM-DD') : placeholder}
        list={list}
        {...fieldMarks(name, kind)}
        aria-label={srLabel}
        aria-invalid={message ? true : undefined}
        aria-describedby={message ? `${id}-msg` : undefined}
        onChange={(e) => set(name, oneLine(e.target.value))}
        onBlur={onBlur}
      />
      <FieldMessage id={`${id}-msg`} message={message} />
      {hint && <p className="mt-1 text-xs text-gray-500">{hint}</p>}
    </div>
  );
}

/**
 * A choice list. A stored value outside the list is kept as an extra choice
 * "{value}（取込値）" so that an untouched save never overwrites it.
 */
export function SelectField({
  name,
  label,
  options,
  required,
  numeric,
}: {
  name: string;
  label: string;
  options: readonly (readonly [string, string])[];
  required?: boolean;
  numeric?: boolean;
}) {
  const { idPrefix, values, set, messages } = useFields();
  const id = fieldId(idPrefix, name);
  const message = messages[name];
  const value = String(values[name] ?? '');
  const all = useMemo(() => withStoredValue(options, value), [options, value]);
  return (
    <div>
      <Label id={id} label={label} required={required} />
      <SelectBox
        id={id}
        className={INPUT}
        value={value}
        aria-invalid={message ? true : undefined}
        aria-describedby={message ? `${id}-msg` : undefined}
        onChange={(e) => set(name, numeric ? Number(e.target.value) : e.target.value)}
      >
        {all.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </SelectBox>
      <FieldMessage id={`${id}-msg`} message={message} />
    </div>
  );
}

/** The options with the stored value added as "{value}（取込値）" when it is not among them. */
export function withStoredValue(options: readonly (readonly [string, string])[], value: string): readonly (readonly [string, string])[] {
  if (options.some(([v]) => v === value)) return options;
  return [...options, [value, value === '' ? '未設定' : `${value}（取込値）`]];
}

export function CheckField({ name, label, note }: { name: string; label: string; note?: string }) {
  const { idPrefix, values, set } = useFields();
  const id = fieldId(idPrefix, name);
  return (
    <label htmlFor={id} className="flex items-center gap-2 text-sm text-gray-800">
      <input id={id} type="checkbox" className="h-4 w-4" checked={Number(values[name]) === 1} onChange={(e) => set(name, e.target.checked ? 1 : 0)} />
      <span className="font-medium">{label}</span>
      {note && <span className="text-xs text-gray-500">{note}</span>}
    </label>
  );
}

export function Fieldset({ legend, children }: { legend: string; children: ReactNode }) {
  return (
    <fieldset className="rounded-md border border-gray-200 p-4">
      <legend className="px-1 text-sm font-bold text-gray-800">{legend}</legend>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2">{children}</div>
    </fieldset>
  );
}

/** The error and warning list kept above the form. */
export function MessageList({ errors, warnings }: { errors: readonly string[]; warnings: readonly string[] }) {
  if (errors.length === 0 && warnings.length === 0) return null;
  return (
    <div className="space-y-2" data-form-messages>
      {/* The alert is a region around the list, so the list keeps its list semantics. */}
      {errors.length > 0 && (
        <div role="alert">
          <ul className="list-disc rounded-md border border-red-300 bg-red-50 py-2 pl-8 pr-3 text-sm text-red-800">
            {errors.map((m) => (
              <li key={m}>{m}</li>
            ))}
          </ul>
        </div>
      )}
      {warnings.length > 0 && (
        <ul className="list-disc rounded-md border border-yellow-300 bg-yellow-50 py-2 pl-8 pr-3 text-sm text-yellow-900">
          {warnings.map((m) => (
            <li key={m}>{m}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** Focuses the first field that has a message, in the order of the form. */
export function focusFirstInvalid(form: HTMLFormElement | null): void {
  const el = form?.querySelector<HTMLElement>('[aria-invalid=true]');
  el?.focus();
}

export interface FormCloseGuard {
  dirty: boolean;
  requestClose: () => void;
  dialog: ReactNode;
}

/**
 * The question asked before unsaved input is thrown away: `ask(dirty, run)`
 * runs at once when nothing is unsaved, else after "保存せずに閉じる".
 */
export function useCloseConfirm(): { ask: (noun: string | null, run: () => void) => void; dialog: ReactNode } {
  const [pending, setPending] = useState<{ noun: string; run: () => void } | null>(null);
  const ask = useCallback((noun: string | null, run: () => void) => {
    if (noun === null) run();
    else setPending({ noun, run });
  }, []);
  const dialog = (
    <ConfirmDialog
      open={pending !== null}
      title="保存せずに閉じますか"
      message={pending ? ui`${pending.noun}の入力が保存されていません。閉じると、入力した内容は消えます。` : ui``}
      confirmLabel="保存せずに閉じる"
      cancelLabel="入力に戻る"
      variant="warning"
      onConfirm={() => {
        const run = pending?.run;
        setPending(null);
        run?.();
      }}
      onCancel={() => setPending(null)}
    />
  );
  return { ask, dialog };
}

/** Guards closing a form whose values changed since it opened. */
export function useFormCloseGuard(values: unknown, noun: string, close: () => void): FormCloseGuard {
  const initial = useRef<string | null>(null);
  const text = JSON.stringify(values);
  if (initial.current === null) initial.current = text;
  const dirty = text !== initial.current;
  const confirm = useCloseConfirm();
  useLeaveGuard(dirty, ui`${noun}の入力が保存されていません。`);
  const { ask } = confirm;
  const requestClose = useCallback(() => ask(dirty ? noun : null, close), [ask, dirty, noun, close]);
  return { dirty, requestClose, dialog: confirm.dialog };
}

/** Tells the page whether an editor holds unsaved input, and that it holds none once it is gone. */
export function useDirtyReport(dirty: boolean, report: ((dirty: boolean) => void) | undefined): void {
  useEffect(() => {
    report?.(dirty);
  }, [dirty, report]);
  useEffect(() => () => report?.(false), [report]);
}

/**
 * A page's guard for editors it replaces or closes itself (opening another
 * worker's form, switching a panel to another worker): each editor reports
 * whether it is dirty under its slot, and `replace(slot, run)` asks first when it is.
 */
export interface ReplaceGuard {
  reporter: (slot: string, noun: string) => (dirty: boolean) => void;
  replace: (slot: string, run: () => void) => void;
  /** The page closed the slot's editor after saving it: nothing in it is unsaved, even before it has unmounted. */
  forget: (slot: string) => void;
  dialog: ReactNode;
}

export function useReplaceGuard(): ReplaceGuard {
  const dirty = useRef(new Map<string, string>());
  const reporters = useRef(new Map<string, (d: boolean) => void>());
  const { ask, dialog } = useCloseConfirm();
  const reporter = useCallback((slot: string, noun: string) => {
    const key = `${slot}\u0000${noun}`;
    let r = reporters.current.get(key);
    if (!r) {
      r = (d: boolean) => {
        if (d) dirty.current.set(slot, noun);
        else if (dirty.current.get(slot) === noun) dirty.current.delete(slot);
      };
      reporters.current.set(key, r);
    }
    return r;
  }, []);
  const replace = useCallback((slot: string, run: () => void) => ask(dirty.current.get(slot) ?? null, run), [ask]);
  const forget = useCallback((slot: string) => void dirty.current.delete(slot), []);
  return { reporter, replace, forget, dialog };
}

export function SubmitButtons({ editing, saving, onCancel }: { editing: boolean; saving: boolean; onCancel: () => void }) {
  return (
    <div className="flex justify-end gap-2">
      <button type="button" {...action('secondary')} onClick={onCancel}>
        キャンセル
      </button>
      <button type="submit" {...action('primary')} disabled={saving}>
        {saving && <span className="h-4 w-4 animate-spin rounded-full border-2 border-white border-t-transparent" aria-hidden />}
        {editing ? '更新' : '登録'}
      </button>
    </div>
  );
}
