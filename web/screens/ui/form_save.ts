// The one road by which every form of the application saves. Whatever started
// the save (the button, Ctrl+Enter in a field not yet left, Enter on the
// button), the values go through the same clean-up that leaving each field
// does before anything is stored: a date typed as "R8.4.1" or with full-width
// digits is stored as "2026-04-01", never as typed.
import { useCallback, useRef, type FormEvent, type KeyboardEvent, type RefObject } from 'react';
import { normalizeDate } from '../../data/dates';
import { foldFieldText } from '../master/master_text';

/** How a text field's value is cleaned up when it is left: as typed, as a date, or folded (digits, dashes). */
export type TextKind = 'text' | 'date' | 'fold';

/**
 * What leaving a field makes of its text: a date in any accepted notation
 * becomes "YYYY-MM-DD" (text that reads as no date stays, for the check to
 * name), full-width digits and dashes become ASCII.
 */
export function normalizeFieldValue(kind: TextKind, value: string): string {
  if (kind === 'date') return normalizeDate(value.trim()) ?? value;
  if (kind === 'fold') return foldFieldText(value);
  return value;
}

/**
 * The marks a field carries so that a save cleans it up: its key in the form's
 * values and its kind. Every text field of a form spreads these on its input.
 */
export function fieldMarks(name: string, kind: TextKind): { 'data-field': string; 'data-kind': TextKind } {
  return { 'data-field': name, 'data-kind': kind };
}

/** How a form's values are read and written by a field's name: flat records by default. */
export interface FieldAccess<V> {
  get: (values: V, name: string) => unknown;
  set: (values: V, name: string, value: string) => V;
}

const FLAT: FieldAccess<Record<string, unknown>> = {
  get: (values, name) => values[name],
  set: (values, name, value) => ({ ...values, [name]: value }),
};

/** The values with every marked field of the form cleaned up as leaving it would; the same object when nothing changed. */
export function normalizeFormValues<V>(form: HTMLElement | null, values: V, access: FieldAccess<V> = FLAT as unknown as FieldAccess<V>): V {
  if (!form) return values;
  let out = values;
  for (const el of form.querySelectorAll<HTMLInputElement>('input[data-field][data-kind]')) {
    const name = el.dataset.field ?? '';
    const kind = el.dataset.kind as TextKind;
    const v = access.get(out, name);
    if (typeof v !== 'string') continue;
    const n = normalizeFieldValue(kind, v);
    if (n !== v) out = access.set(out, name, n);
  }
  return out;
}

/** True for the keydown that ends an IME conversion (WebKit ends the composition before it). */
function isImeKey(e: KeyboardEvent): boolean {
  return e.nativeEvent.isComposing || e.keyCode === 229;
}

const NEXT = 'input:not([disabled]):not([type=hidden]), select:not([disabled]), textarea:not([disabled]), button:not([disabled])';

/**
 * Enter in a one-line field moves to the next field (never saves a half-filled
 * form); Ctrl+Enter saves. The Enter that ends an IME conversion does nothing.
 */
export function formKeyDown(e: KeyboardEvent<HTMLElement>, submit: () => void): void {
  if (e.key !== 'Enter' || isImeKey(e)) return;
  const target = e.target as HTMLElement;
  if (e.ctrlKey || e.metaKey) {
    e.preventDefault();
    submit();
    return;
  }
  if (!(target instanceof HTMLInputElement) && !(target instanceof HTMLSelectElement)) return;
  e.preventDefault();
  const all = Array.from(e.currentTarget.querySelectorAll<HTMLElement>(NEXT));
  const next = all[all.indexOf(target) + 1];
  next?.focus();
}

export interface FormSave<E extends HTMLElement> {
  /** The form element (or the element around the fields) whose marked fields are cleaned up. */
  ref: RefObject<E | null>;
  /** Cleans the values up and saves them; the same for every way a save starts. */
  submit: () => void;
  /** Spread on the `<form>`: submitting and the keys go through `submit`. */
  formProps: {
    ref: RefObject<E | null>;
    noValidate: true;
    onSubmit: (e: FormEvent) => void;
    onKeyDown: (e: KeyboardEvent<HTMLElement>) => void;
  };
}

/**
 * A form's save path. `values` are the form's current values; `save` gets them
 * cleaned up (and `onClean` too when the clean-up changed any, so the fields
 * show what is stored). `access` reads and writes a field by its name when the
 * values are not a flat record. A second save while one runs is the caller's
 * to refuse.
 */
export function useFormSave<V, E extends HTMLElement = HTMLFormElement>(
  values: V,
  save: (clean: V) => unknown,
  onClean?: (clean: V) => void,
  access?: FieldAccess<V>,
): FormSave<E> {
  const ref = useRef<E | null>(null);
  const latest = useRef({ values, save, onClean, access });
  latest.current = { values, save, onClean, access };
  const submit = useCallback(() => {
    const { values: v, save: s, onClean: c, access: a } = latest.current;
    const clean = normalizeFormValues(ref.current, v, a);
    if (clean !== v) c?.(clean);
    void s(clean);
  }, []);
  const onSubmit = useCallback(
    (e: FormEvent) => {
      e.preventDefault();
      submit();
    },
    [submit],
  );
  const onKeyDown = useCallback((e: KeyboardEvent<HTMLElement>) => formKeyDown(e, submit), [submit]);
  return { ref, submit, formProps: { ref, noValidate: true, onSubmit, onKeyDown } };
}
