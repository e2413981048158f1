// A date typed as text, as in the master forms: "YYYY-MM-DD" (era forms and
// full-width digits are read too), rewritten to "YYYY-MM-DD" when the field
// is left. Text that reads as no date stays as typed for the caller to refuse.
import { useEffect, useRef, useState } from 'react';
import { normalizeDate } from '../../data/dates';

export const DATE_INPUT_CLASS =
  'w-36 rounded-md border border-gray-300 px-2 py-1 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200 aria-[invalid=true]:border-red-500 disabled:bg-gray-50';

export interface DateTextProps {
  id?: string;
  value: string;
  disabled?: boolean;
  label?: string;
  describedBy?: string;
  invalid?: boolean;
  /** Every keystroke (controlled use); optional. */
  onChange?: (text: string) => void;
  /** On leaving the field with its normalised text, when it differs from what the field held when it was entered. */
  onCommit?: (text: string) => void;
}

/** The typed text as leaving the field makes it. */
export function leftDateText(text: string): string {
  const trimmed = text.trim();
  return normalizeDate(trimmed) ?? trimmed;
}

export function DateText({ id, value, disabled, label, describedBy, invalid, onChange, onCommit }: DateTextProps) {
  const [text, setText] = useState(value);
  const atFocus = useRef(value);
  useEffect(() => setText(value), [value]);
  return (
    <input
      id={id}
      type="text"
      inputMode="numeric"
      className={DATE_INPUT_CLASS}
      placeholder="YYYY-MM-DD"
      value={text}
      disabled={disabled}
      aria-label={label}
      aria-describedby={describedBy}
      aria-invalid={invalid ? true : undefined}
      onFocus={() => {
        atFocus.current = text;
      }}
      onChange={(e) => {
        setText(e.target.value);
        onChange?.(e.target.value);
      }}
      onBlur={() => {
        const left = leftDateText(text);
        if (left !== text) {
          setText(left);
          onChange?.(left);
        }
        if (left !== atFocus.current) onCommit?.(left);
      }}
    />
  );
}
