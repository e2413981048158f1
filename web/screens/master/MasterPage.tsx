// Pieces the master-data pages share: the first load with its failure panel,
// the search box with its clear button, the form's heading with its close
// button, and the state a form keeps.
import { useCallback, useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { Search, X } from 'lucide-react';
import { describeError } from '../../core/errors';
import { LoadErrorPanel } from '../ui/LoadErrorPanel';
import { scrollParentOf } from '../ui/VirtualBody';
import type { FormCheckResult } from './form_validation';
import { useFormSave, type FormSave } from '../ui/form_save';
import { focusFirstInvalid, useFormCloseGuard, type FormCloseGuard, type MasterValues } from './MasterForm';
import type { UiText } from '../../core/terminology';

export interface Loaded<T> {
  data: T | null;
  /** Reads again; a failure after a first success keeps the data shown. */
  reload: () => Promise<void>;
  /** While nothing is loaded yet: the loading line or the failure panel; else null. */
  gate: ReactNode;
  /** Replaces what is shown without a reload (a part read again on its own). */
  setData: (update: (data: T | null) => T | null) => void;
}

/**
 * Loads on mounting; `consoleText` heads the console entry of a failure. Pass a
 * stable reader (a module function), or every render loads again.
 */
export function useLoaded<T>(read: () => Promise<T>, title: string, consoleText: string): Loaded<T> {
  const [data, setData] = useState<T | null>(null);
  const [error, setError] = useState<UiText | null>(null);
  const reload = useCallback(async () => {
    try {
      setData(await read());
      setError(null);
    } catch (e) {
      console.error(consoleText, e);
      setError(describeError(e));
    }
  }, [read, consoleText]);
  useEffect(() => {
    void reload();
  }, [reload]);
  let gate: ReactNode = null;
  if (data === null && error !== null) {
    gate = (
      <LoadErrorPanel
        title={title}
        message={error}
        onRetry={() => {
          setError(null);
          void reload();
        }}
      />
    );
  } else if (data === null) {
    gate = <p className="text-sm text-gray-500">読み込み中...</p>;
  }
  return { data, reload, gate, setData };
}

export function SearchBox({
  label,
  placeholder,
  clearLabel,
  value,
  onChange,
  className = 'w-80',
}: {
  label: string;
  placeholder: string;
  clearLabel: string;
  value: string;
  onChange: (value: string) => void;
  className?: string;
}) {
  return (
    <div className="relative">
      <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-gray-400" aria-hidden />
      <input
        type="search"
        aria-label={label}
        className={`${className} rounded-md border border-gray-300 py-2 pl-8 pr-8 text-sm [&::-webkit-search-cancel-button]:appearance-none focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200`}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
      {value !== '' && (
        <button
          type="button"
          className="absolute right-1.5 top-1.5 rounded p-1 text-gray-500 hover:bg-gray-100"
          aria-label={clearLabel}
          title={clearLabel}
          onClick={() => onChange('')}
        >
          <X className="h-4 w-4" aria-hidden />
        </button>
      )}
    </div>
  );
}

export function FormHeader({ titleId, title, onClose }: { titleId: string; title: string; onClose: () => void }) {
  return (
    <div className="flex items-center justify-between">
      <h2 id={titleId} className="text-lg font-bold text-gray-900">
        {title}
      </h2>
      <button type="button" className="rounded p-1 text-gray-500 hover:bg-gray-100" aria-label="閉じる" title="閉じる" onClick={onClose}>
        <X className="h-5 w-5" aria-hidden />
      </button>
    </div>
  );
}

export interface MasterFormState {
  values: MasterValues;
  /** Sets one field and clears the message list. */
  set: (name: string, value: string | number) => void;
  /** Sets several fields at once (a copy button) and clears the message list. */
  patch: (change: (v: MasterValues) => MasterValues) => void;
  check: FormCheckResult | null;
  guard: FormCloseGuard;
  formRef: RefObject<HTMLFormElement | null>;
  /** Checks; a valid form goes to `onValid`, else the first field in error takes focus. Ignored while saving. */
  submit: () => void;
  /** Spread on the `<form>`. */
  formProps: FormSave<HTMLFormElement>['formProps'];
}

/**
 * The state every master-data form keeps: its values, the last check, the close
 * guard, and focus on the first field when it opens.
 */
export function useMasterForm(
  initial: () => MasterValues,
  noun: string,
  onCancel: () => void,
  options: { saving: boolean; validate: (values: MasterValues) => FormCheckResult; onValid: (values: MasterValues) => void; firstField?: string },
): MasterFormState {
  const [values, setValues] = useState<MasterValues>(initial);
  const [check, setCheck] = useState<FormCheckResult | null>(null);
  const guard = useFormCloseGuard(values, noun, onCancel);
  const firstField = options.firstField ?? 'input';

  const patch = (change: (v: MasterValues) => MasterValues) => {
    setValues(change);
    setCheck(null);
  };
  const set = (name: string, value: string | number) => patch((v) => ({ ...v, [name]: value }));

  const save = useFormSave(
    values,
    (clean) => {
      if (options.saving) return;
      const r = options.validate(clean);
      setCheck(r);
      if (!r.valid) {
        requestAnimationFrame(() => focusFirstInvalid(save.ref.current));
        return;
      }
      options.onValid(clean);
    },
    setValues,
  );
  const formRef = save.ref;

  useEffect(() => {
    formRef.current?.querySelector<HTMLElement>(firstField)?.focus();
  }, [firstField, formRef]);

  return { values, set, patch, check, guard, formRef, submit: save.submit, formProps: save.formProps };
}

/** The list's place when nothing is registered yet, or nothing matches the search. */
export function EmptyList({ title, hint }: { title: string; hint?: string }) {
  if (hint === undefined) return <p className="rounded-lg border border-dashed border-gray-300 bg-white p-8 text-center text-sm text-gray-600">{title}</p>;
  return (
    <div className="rounded-lg border border-dashed border-gray-300 bg-white p-8 text-center">
      <p className="font-medium text-gray-800">{title}</p>
      <p className="mt-1 text-sm text-gray-500">{hint}</p>
    </div>
  );
}

interface Opener {
  el: HTMLElement;
  /** The scrolling area and its offset when the form opened, to put the list back as it was. */
  scroller: HTMLElement | null;
  top: number;
  /**
   * To find the button again when its row left the page (a long list puts only
   * the rows near the view in): the row's key (its record), else its place.
   */
  rowKey: string | null;
  row: number | null;
  indexInRow: number;
  /** For a button outside the rows (会社を追加): its label. */
  label: string | null;
}

const FIND_FRAMES = 30;
/** How long the focus is kept on the opener after the list has settled (or, without a reload to wait for, after closing). */
const SETTLE_MS = 3000;
/** A reload that never ends must not hold the focus for ever. */
const RELOAD_WAIT_MS = 60_000;

/**
 * The opener as it is in the page now: itself; else the same button of the
 * row with the same key (two workers of one name have two rows, and the
 * button's label cannot tell them apart); else, outside the rows, the button
 * of the same label; else the same button of the row at the same place.
 */
function findOpener(o: Opener): HTMLElement | null {
  if (o.el.isConnected) return o.el;
  const inRow = (row: HTMLElement | null) => row?.querySelectorAll<HTMLElement>('button')[o.indexInRow] ?? null;
  if (o.rowKey !== null) return inRow(document.querySelector<HTMLElement>(`tr[data-key="${CSS.escape(o.rowKey)}"]`));
  if (o.row === null && o.label !== null) return document.querySelector<HTMLElement>(`[aria-label="${CSS.escape(o.label)}"]`);
  if (o.row === null) return null;
  return inRow(document.querySelector<HTMLElement>(`tr[data-row="${o.row}"]`));
}

/**
 * Remembers the button that opened a form or panel and, when it closes, puts
 * the list back where it was and gives that button the focus again, also when
 * its row of a long list left the page meanwhile. Pass the element when it was
 * taken earlier (before a question dialog moved the focus); otherwise the
 * focused element now is remembered. Pass `reloading` to `restore` when the
 * list reads its rows again after a save: the focus is kept until that read
 * has ended and the rows are drawn, however long a busy machine takes.
 */
export function useOpenerFocus(): { remember: (from?: HTMLElement | null) => void; restore: (reloading?: Promise<unknown>) => void } {
  const opener = useRef<Opener | null>(null);
  // A form opened again ends the return to the last opener: the clerk has moved on.
  const turn = useRef(0);
  return {
    remember: (from) => {
      turn.current += 1;
      const el = from === undefined ? (document.activeElement as HTMLElement | null) : from;
      if (!el || el === document.body) {
        opener.current = null;
        return;
      }
      const scroller = scrollParentOf(el);
      const row = el.closest<HTMLElement>('tr[data-row]');
      opener.current = {
        el,
        scroller,
        top: scroller?.scrollTop ?? 0,
        rowKey: row?.dataset.key ?? null,
        row: row ? Number(row.dataset.row) : null,
        indexInRow: row ? Array.from(row.querySelectorAll('button')).indexOf(el as HTMLButtonElement) : -1,
        label: el.getAttribute('aria-label'),
      };
    },
    restore: (reloading) => {
      const back = opener.current;
      opener.current = null;
      if (!back) return;
      const mine = turn.current;
      let frames = 0;
      let focused: HTMLElement | null = null;
      let settleUntil = performance.now() + (reloading ? RELOAD_WAIT_MS : SETTLE_MS);
      let waiting = reloading !== undefined;
      const settled = () => {
        waiting = false;
        settleUntil = Math.min(settleUntil, performance.now() + SETTLE_MS);
      };
      reloading?.then(settled, settled);
      const step = () => {
        if (turn.current !== mine) return;
        // The list goes back to where it was (the form above it is gone now), and
        // again until the button is found: a reload draws the list empty for a
        // moment, which pulls the scroll position up and leaves the row unrendered.
        if (!focused && back.scroller?.isConnected && back.scroller.scrollTop !== back.top) back.scroller.scrollTop = back.top;
        frames += 1;
        const active = document.activeElement;
        // The clerk has moved on: the focus stays where they put it.
        if (focused && active !== focused && active && active !== document.body) return;
        if (!focused || active !== focused) {
          const el = findOpener(back);
          if (el) {
            el.focus({ preventScroll: false });
            focused = el;
          } else if (!focused && frames >= FIND_FRAMES && !waiting) {
            return;
          }
        }
        // After a save the list reads its rows again and draws them anew, which
        // can take the button away from under the focus: it is given back until
        // the list has settled. The rows of a new view come a frame or two after the scroll.
        if (performance.now() < settleUntil || !focused) requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    },
  };
}

/** Name suggestions for a text field (`list` of the field), nothing when there are none. */
export function NameSuggestions({ id, names }: { id: string; names: readonly string[] }) {
  if (names.length === 0) return null;
  return (
    <datalist id={id}>
      {names.map((n) => (
        <option key={n} value={n} />
      ))}
    </datalist>
  );
}
