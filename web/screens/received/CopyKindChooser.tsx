// The kind of a received copy and its read values, for the user to compare
// with the original and confirm. Values stay unused until confirmed.
import { useEffect, useState } from 'react';
import { HEALTH_INSURANCE_MASK_NOTICE } from '../../rules/required_docs';
import { CHOICE_FIELDS, COPY_FIELD_LABELS } from '../../received/copy_field_tables';
import { setCopyField, type CopyFieldSet } from '../../received/copy_fields';
import {
  CHOICE_FIELD_OPTIONS,
  chooseCopyKind,
  COPY_KIND_LABEL,
  COPY_KIND_PLACEHOLDER,
  COPY_REVIEW_INSTRUCTION,
  COPY_REVIEWED_LABEL,
  COPY_UNREVIEWED_NOTE,
  copyKindOptions,
  fieldEvidenceText,
  fieldFlag,
  fieldsOfSet,
  HEALTH_INSURANCE_KINDS,
  KIND_WITHOUT_FIELDS,
} from '../../received/copy_kind_choice';
import { SelectBox } from '../ui/SelectBox';
import { INPUT, LABEL, NOTE } from './field_styles';
import { withinChars } from '../../core/char_limit';

export interface CopyKindChooserProps {
  /** Prefix of the controls' ids; unique on the page. */
  id: string;
  /** The chosen kind and its values, or null before a kind is chosen. */
  value: CopyFieldSet | null;
  /** The field sets read from the copy, one per kind found. */
  candidates: readonly CopyFieldSet[];
  disabled?: boolean;
  onChange: (value: CopyFieldSet | null) => void;
}

export function CopyKindChooser({ id, value, candidates, disabled = false, onChange }: CopyKindChooserProps) {
  const kindId = `${id}-kind`;
  const fields = value ? fieldsOfSet(value) : [];
  return (
    <div className="space-y-2 rounded-md border border-gray-200 bg-white p-3" data-copy-kind-chooser={id}>
      <div>
        <label htmlFor={kindId} className={LABEL}>
          {COPY_KIND_LABEL}
        </label>
        <SelectBox
          id={kindId}
          className={INPUT}
          disabled={disabled}
          value={value?.kind ?? ''}
          onChange={(e) => onChange(chooseCopyKind(e.target.value, candidates))}
        >
          <option value="">{COPY_KIND_PLACEHOLDER}</option>
          {copyKindOptions().map((o) => (
            <option key={o.kind} value={o.kind}>
              {o.title}
            </option>
          ))}
        </SelectBox>
      </div>
      {value && HEALTH_INSURANCE_KINDS.includes(value.kind) && <p className="text-xs text-amber-800">{HEALTH_INSURANCE_MASK_NOTICE}</p>}
      {value && fields.length === 0 && <p className={NOTE}>{KIND_WITHOUT_FIELDS}</p>}
      {value && fields.length > 0 && (
        <>
          <p className={NOTE}>{COPY_REVIEW_INSTRUCTION}</p>
          <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
            {fields.map((name) => {
              const field = value.fields[name];
              const fid = `${id}-field-${name}`;
              const noteId = `${fid}-evidence`;
              return (
                <div key={name}>
                  <label htmlFor={fid} className={LABEL}>
                    {COPY_FIELD_LABELS[name]}
                    {fieldFlag(field)}
                  </label>
                  {CHOICE_FIELDS.includes(name) ? (
                    <SelectBox
                      id={fid}
                      className={INPUT}
                      disabled={disabled}
                      aria-describedby={noteId}
                      value={field?.value ?? ''}
                      onChange={(e) => onChange(setCopyField(value, name, e.target.value))}
                    >
                      {CHOICE_FIELD_OPTIONS.map((o) => (
                        <option key={o.value} value={o.value}>
                          {o.label}
                        </option>
                      ))}
                    </SelectBox>
                  ) : (
                    <DraftText
                      id={fid}
                      disabled={disabled}
                      describedBy={noteId}
                      value={field?.value ?? ''}
                      onCommit={(text) => onChange(setCopyField(value, name, text))}
                    />
                  )}
                  <p id={noteId} className={`mt-1 ${NOTE}`}>
                    {fieldEvidenceText(field)}
                  </p>
                </div>
              );
            })}
          </div>
        </>
      )}
      {value && (
        <div>
          <label className="flex items-center gap-2 text-sm text-gray-800">
            <input type="checkbox" disabled={disabled} checked={value.reviewed === true} onChange={(e) => onChange({ ...value, reviewed: e.target.checked })} />
            {COPY_REVIEWED_LABEL}
          </label>
          {value.reviewed !== true && <p className="mt-1 text-xs text-amber-800">{COPY_UNREVIEWED_NOTE}</p>}
        </div>
      )}
    </div>
  );
}

/**
 * A text field that hands its value over when left: the stored value is
 * trimmed, and trimming while typing would eat the space between names.
 */
function DraftText({
  id,
  value,
  disabled,
  describedBy,
  onCommit,
}: {
  id: string;
  value: string;
  disabled: boolean;
  describedBy: string;
  onCommit: (text: string) => void;
}) {
  const [draft, setDraft] = useState(value);
  useEffect(() => setDraft(value), [value]);
  return (
    <input
      id={id}
      type="text"
      className={INPUT}
      disabled={disabled}
      aria-describedby={describedBy}
      value={draft}
      onChange={(e) => setDraft(withinChars(e.target.value, 120))}
      onBlur={() => {
        if (draft !== value) onCommit(draft);
      }}
    />
  );
}
