// One company of a project: tier, ordering company, contract amount and the
// engineer and contract fields. Text is saved when it loses focus and only
// when it changed; choices are saved at once.
import { useMemo, useState, type FocusEvent } from 'react';
import { TriangleAlert, X } from 'lucide-react';
import { describeError } from '../../core/errors';
import { normalizeDate } from '../../data/dates';
import { updateProjectCompany } from '../../data/db_projects';
import type { ProjectCompanyPatch, ProjectCompanyRecord, ProjectRecord } from '../../data/records';
import { parentStatus } from '../../rules/project_gaps';
import { companyDescendants, parseContractAmount, PRIME_ROLE, STRUCTURE_ROLES } from '../../rules/structure_roles';
import { MasterFieldsProvider, TextField } from '../master/MasterForm';
import { NameSuggestions } from '../master/MasterPage';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { SelectBox } from '../ui/SelectBox';
import { ui } from '../../core/terminology';

export interface StaffSuggestions {
  managerEngineer: string[];
  chiefEngineer: string[];
  siteAgentName: string[];
  qualifications: string[];
}

type FieldKey = Exclude<keyof ProjectCompanyPatch, 'role' | 'parentCompanyId' | 'contractAmount'>;

interface FieldDef {
  key: FieldKey;
  column: keyof ProjectCompanyRecord;
  label: string;
  input: 'text' | 'date' | 'select';
  options?: readonly (readonly [string, string])[];
  suggest?: keyof StaffSuggestions;
  hint?: string;
  primeOnly?: boolean;
}

const FIELDS: readonly FieldDef[] = [
  { key: 'managerEngineer', column: 'manager_engineer', label: '監理技術者', input: 'text', suggest: 'managerEngineer' },
  { key: 'chiefEngineer', column: 'chief_engineer', label: '主任技術者', input: 'text', suggest: 'chiefEngineer' },
  { key: 'specialistEngineer', column: 'specialist_engineer', label: '専門技術者', input: 'text' },
  { key: 'siteAgentName', column: 'site_agent_name', label: '現場代理人', input: 'text', suggest: 'siteAgentName' },
  {
    key: 'engineerExclusive',
    column: 'engineer_exclusive',
    label: '専任区分',
    input: 'select',
    options: [
      ['', '-'],
      ['専任', '専任'],
      ['非専任', '非専任'],
    ],
  },
  { key: 'contractDate', column: 'contract_date', label: '契約日', input: 'date' },
  { key: 'workContent', column: 'work_content', label: '担当工事', input: 'text' },
  { key: 'managerEngineerQual', column: 'manager_engineer_qual', label: '監理資格', input: 'text', suggest: 'qualifications' },
  { key: 'chiefEngineerQual', column: 'chief_engineer_qual', label: '主任資格', input: 'text', suggest: 'qualifications' },
  { key: 'specialistWork', column: 'specialist_work', label: '専門担当', input: 'text' },
  { key: 'supervisorName', column: 'supervisor_name', label: '監督員', input: 'text' },
  {
    key: 'foreignWorkerStatus',
    column: 'foreign_worker_status',
    label: '外国人従事',
    input: 'select',
    options: [
      ['', '-'],
      ['有', '有'],
      ['無', '無'],
    ],
  },
  { key: 'workStartDate', column: 'work_start_date', label: '工期（開始）', input: 'date' },
  { key: 'workEndDate', column: 'work_end_date', label: '工期（終了）', input: 'date' },
  {
    key: 'specificSpecialtyWork',
    column: 'specific_specialty_work',
    label: '特定専門',
    input: 'select',
    options: [
      ['非該当', '非該当'],
      ['該当', '該当'],
    ],
  },
  { key: 'specialistEngineerQual', column: 'specialist_engineer_qual', label: '専門資格', input: 'text' },
  { key: 'assistantEngineer', column: 'assistant_engineer', label: '監理補佐', input: 'text', hint: '置く場合のみ', primeOnly: true },
  { key: 'assistantEngineerQual', column: 'assistant_engineer_qual', label: '補佐資格', input: 'text', primeOnly: true },
  {
    key: 'siteAgentAuthority',
    column: 'site_agent_authority',
    label: '代理人権限',
    input: 'text',
    hint: '現場代理人の権限及び意見申出方法（例: 契約書に定めるとおり）',
  },
  {
    key: 'supervisorAuthority',
    column: 'supervisor_authority',
    label: '監督員権限',
    input: 'text',
    hint: '監督員の権限及び意見申出方法（例: 契約書に定めるとおり）',
  },
];

const textOf = (v: unknown) => (v === null || v === undefined ? '' : String(v));
const INPUT = 'rounded-md border border-gray-300 px-2 py-1.5 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200';
const INVALID_PARENT = '__invalid';
const LOOP_PARENT = '__loop';

export function CompanyRow({
  project,
  row,
  rows,
  suggestions,
  closesLoop,
  onChanged,
  onRemove,
}: {
  project: ProjectRecord;
  row: ProjectCompanyRecord;
  rows: readonly ProjectCompanyRecord[];
  suggestions: StaffSuggestions;
  /** The stored parent closes a loop of ordering companies (imported data). */
  closesLoop: boolean;
  onChanged: () => Promise<void>;
  onRemove: () => void;
}) {
  const { toast } = useToast();
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const [amount, setAmount] = useState<string | null>(null);
  const [messages, setMessages] = useState<Record<string, string>>({});
  const name = row.company_name || '（会社名なし）';
  const own = Number(row.is_own_company) === 1;
  const prefix = `pc-${row.company_id}`;

  const ids = useMemo(() => new Set(rows.map((r) => r.company_id)), [rows]);
  const descendants = useMemo(() => companyDescendants(rows, row.company_id), [rows, row.company_id]);
  const status = parentStatus(row.parent_company_id, row.company_id, ids);
  const loop = status === 'assigned' && closesLoop;
  const parentValue = status === 'none' ? '' : status === 'invalid' ? INVALID_PARENT : loop ? LOOP_PARENT : String(row.parent_company_id);
  const parentChoices = rows.filter((r) => r.company_id !== row.company_id && !descendants.has(r.company_id));

  const save = async (patch: ProjectCompanyPatch, failure: string): Promise<boolean> => {
    try {
      await updateProjectCompany(project.id, row.company_id, patch);
      await onChanged();
      return true;
    } catch (e) {
      toast(ui`${failure}: ${describeError(e)}`, 'error');
      return false;
    }
  };

  const values: Record<string, string> = {};
  for (const f of FIELDS) values[f.key] = drafts[f.key] ?? textOf(row[f.column]);

  const leaveField = (f: FieldDef) => async (e: FocusEvent) => {
    if (!(e.target instanceof HTMLInputElement)) return;
    const typed = drafts[f.key];
    if (typed === undefined) return;
    let value = typed;
    if (f.input === 'date' && typed.trim() !== '') {
      const date = normalizeDate(typed);
      // An impossible or unreadable date stays in the field with its message and is not stored.
      if (date === null) {
        setMessages((m) => ({ ...m, [f.key]: `${f.label}を日付として読めません。YYYY-MM-DD（令和の形も可）で入れてください` }));
        return;
      }
      value = date;
    }
    setMessages(({ [f.key]: _m, ...rest }) => rest);
    if (value !== textOf(row[f.column])) await save({ [f.key]: value }, '工事-会社情報の更新に失敗しました');
    setDrafts(({ [f.key]: _, ...rest }) => rest);
  };

  const leaveAmount = async () => {
    if (amount === null) return;
    const parsed = parseContractAmount(amount);
    if (parsed === null) {
      setAmount(null);
      toast(ui`請負金額は 0 以上の数字で入れてください。保存せず、元の金額に戻しました`, 'error');
      return;
    }
    if (parsed !== Number(row.contract_amount)) await save({ contractAmount: parsed }, '請負金額の更新に失敗しました');
    setAmount(null);
  };

  const roleOptions: string[] = [...STRUCTURE_ROLES];
  const storedRole = textOf(row.role);
  if (!roleOptions.includes(storedRole)) roleOptions.push(storedRole);
  const period = project.start_date?.trim() || project.end_date?.trim();

  return (
    <li className="space-y-3 rounded-md border border-gray-200 p-3" data-project-company={row.company_id}>
      <div className="flex flex-wrap items-center gap-2">
        <SelectBox
          aria-label={`${name}の階層`}
          className={INPUT}
          value={storedRole}
          onChange={(e) => void save({ role: e.target.value }, '工事-会社情報の更新に失敗しました')}
        >
          {roleOptions.map((r) => (
            <option key={r} value={r}>
              {r === '' ? '未設定' : r}
            </option>
          ))}
        </SelectBox>
        <span className="font-bold wrap-anywhere text-gray-900">{name}</span>
        <span className="text-sm text-gray-600 wrap-anywhere">{row.representative}</span>
        <button type="button" {...action('secondary', 'ml-auto px-2 py-1')} aria-label={`${name}を外す`} onClick={onRemove}>
          <X className="h-4 w-4" aria-hidden />
          外す
        </button>
      </div>

      <div className="flex flex-wrap items-center gap-x-6 gap-y-2 text-sm">
        <label className="flex flex-wrap items-center gap-2">
          <span className="text-gray-700">上位会社（注文した会社）:</span>
          <SelectBox
            aria-label={`${name}の上位会社`}
            className={`${INPUT} max-w-md ${status === 'invalid' || loop ? 'border-amber-500 bg-amber-50' : ''}`}
            value={parentValue}
            onChange={(e) => void save({ parentCompanyId: e.target.value === '' ? null : Number(e.target.value) }, '上位会社の更新に失敗しました')}
          >
            <option value="">（なし＝元請）</option>
            {status === 'invalid' && (
              <option value={INVALID_PARENT} disabled>
                （この工事に入っていない会社・選び直してください）
              </option>
            )}
            {loop && (
              <option value={LOOP_PARENT} disabled>
                （注文の関係が輪になっています・選び直してください）
              </option>
            )}
            {parentChoices.map((r) => (
              <option key={r.company_id} value={String(r.company_id)}>
                {r.company_name || '（会社名なし）'}
              </option>
            ))}
          </SelectBox>
        </label>
        <label className="flex items-center gap-2">
          <span className="text-gray-700">請負金額（上位会社との契約額）:</span>
          <input
            type="text"
            inputMode="numeric"
            aria-label={`${name}の請負金額`}
            className={`${INPUT} w-36 text-right`}
            value={amount ?? textOf(row.contract_amount)}
            onChange={(e) => setAmount(e.target.value)}
            onBlur={() => void leaveAmount()}
          />
          <span className="text-gray-700">円</span>
        </label>
      </div>
      {(status === 'invalid' || loop) && (
        <p className="flex items-center gap-1 text-sm text-amber-800">
          <TriangleAlert className="h-4 w-4" aria-hidden />
          {status === 'invalid' ? '上位会社がこの工事にいません。選び直してください' : '注文の関係が輪になっています。選び直してください'}
        </p>
      )}

      <MasterFieldsProvider value={{ idPrefix: prefix, values, set: (k, v) => setDrafts((d) => ({ ...d, [k]: String(v) })), messages }}>
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
          {FIELDS.filter((f) => !f.primeOnly || storedRole === PRIME_ROLE).map((f) => {
            if (f.input === 'select') {
              const v = values[f.key];
              // An empty 特定専門 reads as 非該当; it is offered once, under the value stored.
              const options =
                f.key === 'specificSpecialtyWork' ? [[v === '' ? '' : '非該当', '非該当'] as const, ['該当', '該当'] as const] : [...(f.options ?? [])];
              if (!options.some(([o]) => o === v)) options.push([v, `${v}（取込値）`]);
              return (
                <div key={f.key}>
                  <label htmlFor={`${prefix}-${f.key}`} className="mb-1 block text-sm font-medium text-gray-700">
                    {f.label}
                  </label>
                  <SelectBox
                    id={`${prefix}-${f.key}`}
                    className={`${INPUT} w-full`}
                    value={v}
                    onChange={(e) => void save({ [f.key]: e.target.value }, '工事-会社情報の更新に失敗しました')}
                  >
                    {options.map(([o, label]) => (
                      <option key={`${o}:${label}`} value={o}>
                        {label}
                      </option>
                    ))}
                  </SelectBox>
                </div>
              );
            }
            if (f.key === 'workEndDate') return null;
            if (f.key === 'workStartDate') {
              const end = FIELDS.find((x) => x.key === 'workEndDate')!;
              // The period is one item of the ledger: two dates joined by 〜 under one label.
              return (
                <div key="period" role="group" aria-labelledby={`${prefix}-period`}>
                  <span id={`${prefix}-period`} className="block text-sm font-medium text-gray-700">
                    工期
                  </span>
                  <div className="flex items-start gap-1">
                    <div className="min-w-0 flex-1" onBlur={(e) => void leaveField(f)(e)}>
                      <TextField name={f.key} label="" srLabel="工期（開始）" kind="date" />
                    </div>
                    <span className="pt-3 text-gray-600">〜</span>
                    <div className="min-w-0 flex-1" onBlur={(e) => void leaveField(end)(e)}>
                      <TextField name={end.key} label="" srLabel="工期（終了）" kind="date" />
                    </div>
                  </div>
                </div>
              );
            }
            const list = own && f.suggest ? `${prefix}-${f.suggest}` : undefined;
            return (
              <div key={f.key} onBlur={(e) => void leaveField(f)(e)}>
                <TextField name={f.key} label={f.label} kind={f.input === 'date' ? 'date' : 'text'} list={list} hint={f.hint} />
              </div>
            );
          })}
        </div>
        {own && (Object.keys(suggestions) as (keyof StaffSuggestions)[]).map((k) => <NameSuggestions key={k} id={`${prefix}-${k}`} names={suggestions[k]} />)}
      </MasterFieldsProvider>
      {period && (
        <button
          type="button"
          {...action('link')}
          onClick={() => void save({ workStartDate: textOf(project.start_date), workEndDate: textOf(project.end_date) }, '工事-会社情報の更新に失敗しました')}
        >
          工事全体の工期を入れる（違えば直す）
        </button>
      )}
    </li>
  );
}
