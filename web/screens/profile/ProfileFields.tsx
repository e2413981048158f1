// Form pieces of the own-profile editor: each input edits the default
// company at its path; ids are "op-" and the path; a check's message for the
// path stands under the field.
import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { Plus, Trash2 } from 'lucide-react';
import { action } from '../ui/buttons';
import { SelectBox } from '../ui/SelectBox';
import { fieldMarks, normalizeFieldValue } from '../ui/form_save';
import { fieldId, getAt, profileFieldName, type PathPart } from './profile_editor_model';
import type { Obj } from '../../profile/profile_store';
import type { ProfileIssue } from '../../profile/profile_validation';

export interface EditorContext {
  profile: Obj;
  /** Index of the default company in the document's list. */
  index: number;
  edit: (path: readonly PathPart[], value: unknown) => void;
  issues: readonly ProfileIssue[];
}

export const ProfileEditorContext = createContext<EditorContext | null>(null);

export function useEditor(): EditorContext {
  const ctx = useContext(ProfileEditorContext);
  if (!ctx) throw new Error('ProfileEditorContext missing');
  return ctx;
}

function issuePath(index: number, path: readonly PathPart[]): string {
  return path.reduce<string>((s, p) => (typeof p === 'number' ? `${s}[${p}]` : `${s}.${p}`), `profiles[${index}]`);
}

const INPUT = 'w-full rounded-md border border-gray-300 px-2 py-1.5 text-sm focus:border-green-600 focus:outline-none disabled:bg-gray-100';

function FieldShell({
  path,
  label,
  required,
  children,
}: {
  path: readonly PathPart[];
  label: string;
  required?: boolean;
  children: (id: string, describedBy: string | undefined) => ReactNode;
}) {
  const { issues, index } = useEditor();
  const id = fieldId(path);
  const own = issues.filter((i) => i.path === issuePath(index, path));
  const messageId = own.length > 0 ? `${id}-message` : undefined;
  return (
    <div className="min-w-0">
      <label htmlFor={id} className="mb-1 block text-xs font-medium text-gray-700">
        {label}
        {required && <span className="ml-1 text-red-600">*</span>}
      </label>
      {children(id, messageId)}
      {own.length > 0 && (
        <p id={messageId} className={`mt-1 text-xs ${own.some((i) => i.severity === 'error') ? 'text-red-700' : 'text-amber-700'}`}>
          {own.map((i) => i.message).join(' ')}
        </p>
      )}
    </div>
  );
}

export function TextField({
  path,
  label,
  placeholder,
  required,
  list,
}: {
  path: readonly PathPart[];
  label: string;
  placeholder?: string;
  required?: boolean;
  list?: string;
}) {
  const { profile, edit } = useEditor();
  const value = getAt(profile, path);
  return (
    <FieldShell path={path} label={label} required={required}>
      {(id, describedBy) => (
        <input
          id={id}
          className={INPUT}
          value={typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value)}
          placeholder={placeholder}
          list={list}
          aria-required={required}
          aria-describedby={describedBy}
          onChange={(e) => edit(path, e.target.value)}
        />
      )}
    </FieldShell>
  );
}

export function DateField({ path, label }: { path: readonly PathPart[]; label: string }) {
  const { profile, edit } = useEditor();
  const value = getAt(profile, path);
  return (
    <FieldShell path={path} label={label}>
      {(id, describedBy) => (
        // Typed as in the master forms (an era date is accepted); leaving the field, or saving
        // from inside it, writes it as YYYY-MM-DD.
        <input
          id={id}
          type="text"
          className={INPUT}
          placeholder="YYYY-MM-DD"
          value={typeof value === 'string' ? value : ''}
          aria-describedby={describedBy}
          {...fieldMarks(profileFieldName(path), 'date')}
          onChange={(e) => edit(path, e.target.value === '' ? null : e.target.value)}
          onBlur={(e) => {
            const day = normalizeFieldValue('date', e.target.value);
            if (day !== e.target.value) edit(path, day === '' ? null : day);
          }}
        />
      )}
    </FieldShell>
  );
}

export function NumberField({ path, label }: { path: readonly PathPart[]; label: string }) {
  const { profile, edit } = useEditor();
  const value = getAt(profile, path);
  return (
    <FieldShell path={path} label={label}>
      {(id, describedBy) => (
        <input
          id={id}
          type="number"
          min={0}
          className={INPUT}
          value={typeof value === 'number' ? String(value) : ''}
          aria-describedby={describedBy}
          onChange={(e) => edit(path, e.target.value === '' ? null : Number(e.target.value))}
        />
      )}
    </FieldShell>
  );
}

/** A choice; `blank` adds a first option "-" that stores null. */
export function SelectField({
  path,
  label,
  options,
  blank,
  numeric,
}: {
  path: readonly PathPart[];
  label: string;
  options: readonly (readonly [string, string])[];
  blank?: boolean;
  numeric?: boolean;
}) {
  const { profile, edit } = useEditor();
  const value = getAt(profile, path);
  return (
    <FieldShell path={path} label={label}>
      {(id, describedBy) => (
        <SelectBox
          id={id}
          className={INPUT}
          value={value === null || value === undefined ? '' : String(value)}
          aria-describedby={describedBy}
          onChange={(e) => edit(path, e.target.value === '' ? null : numeric ? Number(e.target.value) : e.target.value)}
        >
          {blank && <option value="">-</option>}
          {options.map(([v, l]) => (
            <option key={v} value={v}>
              {l}
            </option>
          ))}
        </SelectBox>
      )}
    </FieldShell>
  );
}

export function CheckField({ path, label }: { path: readonly PathPart[]; label: string }) {
  const { profile, edit } = useEditor();
  const id = fieldId(path);
  return (
    <label htmlFor={id} className="flex items-center gap-2 text-sm text-gray-800">
      <input id={id} type="checkbox" checked={getAt(profile, path) === true} onChange={(e) => edit(path, e.target.checked)} />
      {label}
    </label>
  );
}

/** A list member's box with its remove button ("{label}を消す"). */
export function MemberBox({ removeLabel, onRemove, children }: { removeLabel: string; onRemove: () => void; children: ReactNode }) {
  return (
    <div className="rounded-md border border-gray-200 bg-gray-50 p-3">
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">{children}</div>
      <div className="mt-2 text-right">
        <button type="button" {...action('link', 'text-red-700')} onClick={onRemove}>
          <Trash2 className="h-4 w-4" aria-hidden />
          {removeLabel}を消す
        </button>
      </div>
    </div>
  );
}

export function AddButton({ noun, onAdd }: { noun: string; onAdd: () => void }) {
  return (
    <button type="button" {...action('secondary')} onClick={onAdd}>
      <Plus className="h-4 w-4" aria-hidden />
      {noun}を足す
    </button>
  );
}

export function Section({ title, note, children, noteTone = 'gray' }: { title: string; note?: string; children: ReactNode; noteTone?: 'gray' | 'red' }) {
  return (
    <fieldset className="rounded-lg border border-gray-200 bg-white p-4">
      <legend className="px-1 text-sm font-bold text-gray-900">{title}</legend>
      {note && <p className={`mb-3 text-xs ${noteTone === 'red' ? 'text-red-700' : 'text-gray-600'}`}>{note}</p>}
      <div className="space-y-3">{children}</div>
    </fieldset>
  );
}

export function Grid({ children }: { children: ReactNode }) {
  return <div className="grid grid-cols-1 gap-3 md:grid-cols-3">{children}</div>;
}

/** An object URL for bytes, revoked when they change. */
export function useObjectUrl(bytes: Uint8Array | null, type: string): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!bytes) {
      setUrl(null);
      return;
    }
    const u = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type }));
    setUrl(u);
    return () => URL.revokeObjectURL(u);
  }, [bytes, type]);
  return url;
}
