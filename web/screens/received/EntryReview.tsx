// One received entry in the review: what was read and why, and the
// company, tier, parent, requirement and item the user confirms.
import { KNOWN_FORMS } from '../../rules/known_forms';
import { HEALTH_INSURANCE_MASK_NOTICE } from '../../rules/required_docs';
import type { RequestItem } from '../../rules/request_items';
import type { AnalysedSheet } from '../../exchange/external_types';
import { HEALTH_INSURANCE_KINDS } from '../../received/copy_kind_choice';
import type { ReceivedEntry } from '../../received/pick_received';
import { SHEET_CHOICE_AUTO, SHEET_CHOICE_LABEL, SHEET_CHOICE_NOTE, SHEET_CHOICE_REFERENCE, sheetChoosable } from '../../received/sheet_choice';
import { entryCanBeEnabled, evidenceLines, formTitle, ocrLine, sheetLine } from '../../received/wizard_model';
import { action } from '../ui/buttons';
import { SelectBox } from '../ui/SelectBox';
import { CopyKindChooser } from './CopyKindChooser';
import { INPUT, LABEL, NOTE } from './field_styles';

export interface CompanyCandidate {
  id: number;
  name: string;
}

export interface EntryReviewProps {
  entry: ReceivedEntry;
  receipt: boolean;
  disabled: boolean;
  /** Company names offered in the company and parent fields. */
  nameOptions: readonly string[];
  items: readonly RequestItem[];
  /** Requirement key → title, for the requirement choice. */
  requirementTitles: ReadonlyMap<string, string>;
  /** Receipt mode: registered companies of a similar name. */
  candidates: readonly CompanyCandidate[];
  /** The package warnings of the entry's company. */
  companyWarnings: readonly string[];
  onChange: (entry: ReceivedEntry) => void;
  onCompanyName: (name: string) => void;
  onCandidate: (candidate: CompanyCandidate | null) => void;
  onSheetChoice: (sheet: AnalysedSheet, form: string) => void;
}

const REQUIREMENT_KEYS_LABEL = '提出物の項目（推定を修正できます）';

export function EntryReview(props: EntryReviewProps) {
  const { entry, receipt, disabled, items, requirementTitles } = props;
  const id = `entry-${entry.id}`;
  const canEnable = entryCanBeEnabled(entry);
  const copy = entry.type === 'copy';
  const c = entry.copyInference;
  const warnings = [...entry.warnings, ...props.companyWarnings.filter((w) => !entry.warnings.includes(w))];
  const itemChoices = items.filter((i) => i.docKey === entry.docKey);
  const listId = `${id}-names`;
  return (
    <article className="space-y-3 rounded-md border border-gray-200 bg-white p-4" data-entry-id={entry.id} aria-labelledby={`${id}-use`}>
      <div>
        <label className="flex items-start gap-2 text-sm font-medium text-gray-900">
          <input
            id={`${id}-use`}
            type="checkbox"
            className="mt-1"
            checked={entry.enabled}
            disabled={disabled || !canEnable}
            onChange={(e) => props.onChange({ ...entry, enabled: e.target.checked })}
          />
          <span>
            {entry.filename}
            {entry.sheets.map((s) => (
              <span key={s.sheet} className="font-normal text-gray-700">
                {sheetLine(s)}
              </span>
            ))}
          </span>
        </label>
      </div>

      {entry.sheets.filter(sheetChoosable).map((sheet) => (
        <SheetChoice
          key={sheet.sheet}
          id={`${id}-sheet-${entry.sheets.indexOf(sheet)}`}
          sheet={sheet}
          disabled={disabled}
          onChoose={(form) => props.onSheetChoice(sheet, form)}
        />
      ))}

      {copy && c && (
        <div className="space-y-1 text-xs text-gray-700">
          <p className={c.conflict ? 'font-medium text-amber-800' : ''}>{c.message}</p>
          {evidenceLines(c, (key) => requirementTitles.get(key) ?? '').map((line, i) => (
            <p key={i}>{line}</p>
          ))}
          {ocrLine(c) !== '' && <p>{ocrLine(c)}</p>}
          {(entry.docKey === 'social_insurance_proof' || (entry.copyFields && HEALTH_INSURANCE_KINDS.includes(entry.copyFields.kind))) && (
            <p className="text-amber-800">{HEALTH_INSURANCE_MASK_NOTICE}</p>
          )}
        </div>
      )}

      {copy && entry.enabled && (
        <CopyKindChooser
          id={`${id}-copy`}
          value={entry.copyFields ?? null}
          candidates={c?.fields ?? []}
          disabled={disabled}
          onChange={(value) => {
            const next = { ...entry };
            if (value) next.copyFields = value;
            else delete next.copyFields;
            props.onChange(next);
          }}
        />
      )}

      {receipt && props.candidates.length > 0 && (
        <fieldset className="space-y-1 rounded-md border border-blue-100 bg-blue-50 p-3 text-sm">
          <legend className="px-1 font-medium text-gray-900">登録済みの会社と同じですか</legend>
          <label className="flex items-center gap-2">
            <input
              type="radio"
              name={`${id}-candidate`}
              disabled={disabled}
              checked={entry.matchedCompanyId === null || entry.matchedCompanyId === undefined}
              onChange={() => props.onCandidate(null)}
            />
            候補を選ばず、新しい会社として登録する
          </label>
          {props.candidates.map((cand) => (
            <label key={cand.id} className="flex items-center gap-2">
              <input
                type="radio"
                name={`${id}-candidate`}
                disabled={disabled}
                checked={entry.matchedCompanyId === cand.id}
                onChange={() => props.onCandidate(cand)}
              />
              {cand.name}
            </label>
          ))}
          <p className={NOTE}>
            同じ会社だと確認したときだけ候補を選びます。この工事に登録済みなら次数・親会社を体制に合わせ、選択を取り消すと元に戻します。登録済みの値は上書きしません。
          </p>
        </fieldset>
      )}

      {entry.enabled && (
        <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
          <datalist id={listId}>
            {props.nameOptions.map((n) => (
              <option key={n} value={n} />
            ))}
          </datalist>
          <NameField id={`${id}-company`} label="会社" value={entry.companyName} list={listId} disabled={disabled} onCommit={props.onCompanyName} />
          <NameField id={`${id}-tier`} label="次数（例：2次）" value={entry.tier} disabled={disabled} onCommit={(tier) => props.onChange({ ...entry, tier })} />
          <NameField
            id={`${id}-parent`}
            label="直上の親会社"
            value={entry.parentName}
            list={listId}
            disabled={disabled}
            onCommit={(parentName) => props.onChange({ ...entry, parentName })}
          />
        </div>
      )}

      {copy && entry.enabled && (
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
          <div>
            <label htmlFor={`${id}-doc`} className={LABEL}>
              {REQUIREMENT_KEYS_LABEL}
            </label>
            <SelectBox
              id={`${id}-doc`}
              className={INPUT}
              disabled={disabled}
              value={entry.docKey}
              onChange={(e) => props.onChange({ ...entry, docKey: e.target.value, itemKey: '' })}
            >
              <option value="">選択してください</option>
              {[...requirementTitles].map(([key, title]) => (
                <option key={key} value={key}>
                  {title}
                </option>
              ))}
            </SelectBox>
          </div>
          <div>
            <label htmlFor={`${id}-item`} className={LABEL}>
              誰の・何の明細を受領するか
            </label>
            <SelectBox
              id={`${id}-item`}
              className={INPUT}
              disabled={disabled}
              value={entry.itemKey}
              onChange={(e) => props.onChange({ ...entry, itemKey: e.target.value })}
            >
              <option value="">明細を選択してください</option>
              {itemChoices.map((i) => (
                <option key={i.key} value={i.key}>
                  {i.target}：{i.title}
                </option>
              ))}
            </SelectBox>
          </div>
        </div>
      )}

      {warnings.length > 0 && (
        <div className="rounded-md border border-amber-200 bg-amber-50 p-2 text-xs text-amber-900">
          <p className="font-medium">確認事項 {warnings.length}件</p>
          <ul className="list-disc pl-5">
            {warnings.map((w) => (
              <li key={w}>{w}</li>
            ))}
          </ul>
        </div>
      )}
    </article>
  );
}

function SheetChoice({ id, sheet, disabled, onChoose }: { id: string; sheet: AnalysedSheet; disabled: boolean; onChoose: (form: string) => void }) {
  const value = sheet.chosenForm ?? '';
  const ai = sheet.aiCandidate;
  return (
    <div className="rounded-md border border-gray-200 bg-gray-50 p-3 text-sm">
      <label htmlFor={id} className={LABEL}>
        {SHEET_CHOICE_LABEL}：{sheet.sheet}
      </label>
      <SelectBox id={id} className={INPUT} disabled={disabled} value={value} aria-describedby={`${id}-note`} onChange={(e) => onChoose(e.target.value)}>
        <option value="">{SHEET_CHOICE_AUTO}</option>
        <option value="reference">{SHEET_CHOICE_REFERENCE}</option>
        {KNOWN_FORMS.map((f) => (
          <option key={f.id} value={f.id}>
            {f.title}として読む
          </option>
        ))}
      </SelectBox>
      <p id={`${id}-note`} className={`mt-1 ${NOTE}`}>
        {SHEET_CHOICE_NOTE}
      </p>
      {ai && (
        <div className="mt-2 flex flex-wrap items-center gap-2 text-xs text-gray-700">
          <span>
            見出し判定（{ai.model}）：{formTitle(ai.form)}／確からしさ {Math.round(ai.confidence * 100)}%（モデルの自己評価）。候補は未確定です。
          </span>
          <button type="button" {...action('secondary', 'px-2 py-1 text-xs')} disabled={disabled} onClick={() => onChoose(ai.form)}>
            候補の様式として読む
          </button>
        </div>
      )}
    </div>
  );
}

/** A text field handing its value over when left, so a half-typed name changes nothing yet. */
function NameField({
  id,
  label,
  value,
  list,
  disabled,
  onCommit,
}: {
  id: string;
  label: string;
  value: string;
  list?: string;
  disabled: boolean;
  onCommit: (value: string) => void;
}) {
  return (
    <div>
      <label htmlFor={id} className={LABEL}>
        {label}
      </label>
      <input
        key={value}
        id={id}
        type="text"
        className={INPUT}
        defaultValue={value}
        list={list}
        disabled={disabled}
        onBlur={(e) => {
          if (e.target.value.trim() !== value.trim()) onCommit(e.target.value.trim());
        }}
        onKeyDown={(e) => {
          if (e.key === 'Enter') e.currentTarget.blur();
        }}
      />
    </div>
  );
}
