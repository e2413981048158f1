// Pieces shared by both positions of the submission page: a numbered step
// section and the red box that holds a failure.
import type { ReactNode } from 'react';
import { TriangleAlert } from 'lucide-react';
import type { UiText } from '../../core/terminology';
import { SelectBox } from '../ui/SelectBox';

export function StepSection({ n, title, lead, children, id }: { n?: number; title: string; lead?: ReactNode; children: ReactNode; id?: string }) {
  return (
    <section className="space-y-3 rounded-lg border border-gray-200 bg-white p-4" aria-labelledby={id ? `${id}-title` : undefined} data-submission-step={n}>
      <h3 id={id ? `${id}-title` : undefined} className="flex items-center gap-2 text-base font-bold text-gray-900">
        {n !== undefined && (
          <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-green-700 text-xs font-bold text-white" aria-hidden>
            {n}
          </span>
        )}
        <span>
          {n !== undefined && <span className="sr-only">{n}. </span>}
          {title}
        </span>
      </h3>
      {lead && <p className="text-sm text-gray-700">{lead}</p>}
      {children}
    </section>
  );
}

export function RedBox({ message }: { message: UiText | null }) {
  if (!message) return null;
  return (
    <div role="alert" data-red-box className="flex gap-2 rounded-md border border-red-300 bg-red-50 px-3 py-2 text-sm text-red-900">
      <TriangleAlert className="mt-0.5 h-4 w-4 shrink-0 text-red-600" aria-hidden />
      <p className="whitespace-pre-wrap break-words">{message}</p>
    </div>
  );
}

export function NoteBox({ children, tone = 'green' }: { children: ReactNode; tone?: 'green' | 'amber' | 'blue' }) {
  const colour =
    tone === 'amber'
      ? 'border-amber-300 bg-amber-50 text-amber-900'
      : tone === 'blue'
        ? 'border-blue-200 bg-blue-50 text-blue-900'
        : 'border-green-300 bg-green-50 text-green-900';
  return (
    <div role="status" className={`rounded-md border px-3 py-2 text-sm ${colour}`}>
      {children}
    </div>
  );
}

/** A small select drawn like the master forms' fields, named by its visible label. */
export function ChoiceSelect({
  id,
  label,
  value,
  options,
  onChange,
  disabled,
}: {
  id: string;
  label: ReactNode;
  value: string;
  options: readonly (readonly [string, string])[];
  onChange: (value: string) => void;
  disabled?: boolean;
}) {
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-700">
        {label}
      </label>
      <SelectBox
        id={id}
        value={value}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value)}
        className="w-full rounded-md border border-gray-300 bg-white px-3 py-2 text-sm focus:border-blue-500 focus:ring-2 focus:ring-blue-200 focus:outline-none disabled:bg-gray-100"
      >
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </SelectBox>
    </div>
  );
}
