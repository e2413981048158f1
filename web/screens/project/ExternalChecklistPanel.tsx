// The prime's own checklist of required submissions for a project: read from
// its workbook or edited by hand, with first-tier and later-tier marks that
// may stay undetermined and exceptions per company; registering it overrides
// the per-company choices of the request tab.
import { useEffect, useId, useRef, useState } from 'react';
import { FileSpreadsheet, ListChecks, LoaderCircle, Plus } from 'lucide-react';
import { describeError } from '../../core/errors';
import { getProjectCompanies } from '../../data/db_projects';
import { CHECKLIST_REGISTERED, loadStoredChecklist, readChecklistWorkbook, registerExternalChecklist } from '../../exchange/checklist_register';
import type { ExternalChecklistRow } from '../../exchange/external_types';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { HintText } from '../ui/HintText';
import { SelectBox } from '../ui/SelectBox';
import { useToast } from '../ui/Toast';
import {
  addedRow,
  basisLine,
  CHECKLIST_HINT,
  COMPANY_CHOICES,
  companyChoiceOf,
  markText,
  SUBMISSION_OPTIONS,
  withCompanyChoice,
  withKey,
  type CompanyChoice,
} from './checklist_view';
import { type UiText, wording } from '../../core/terminology';

export interface ExternalChecklistPanelProps {
  projectId: number;
  onChanged: () => void | Promise<void>;
}

interface ChecklistCompany {
  id: number;
  name: string;
}

const INPUT = 'w-full rounded-md border border-gray-300 px-2 py-1 text-sm focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200';

/** The error's own message, or the fallback when it has none. */
function failureText(e: unknown, fallback: string): UiText {
  const own = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return own.trim() === '' ? wording(fallback) : describeError(e);
}

function TriCheck({ label, value, onChange }: { label: string; value: boolean | null; onChange: (v: boolean | null) => void }) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = value === null;
  }, [value]);
  return (
    <span className="flex flex-wrap items-center gap-x-2 text-sm text-gray-800">
      <label className="flex items-center gap-1.5">
        <input ref={ref} type="checkbox" className="h-4 w-4" checked={value === true} onChange={(e) => onChange(e.target.checked)} />
        {label}
      </label>
      <span className={value === null ? 'text-amber-700' : 'text-gray-600'}>{markText(value)}</span>
      {value !== null && (
        <button type="button" {...action('link')} className="text-xs text-blue-700 underline-offset-2 hover:underline" onClick={() => onChange(null)}>
          未確定に戻す
        </button>
      )}
    </span>
  );
}

function RowEditor({
  row,
  index,
  companies,
  onChange,
}: {
  row: ExternalChecklistRow;
  index: number;
  companies: readonly ChecklistCompany[];
  onChange: (r: ExternalChecklistRow) => void;
}) {
  const id = useId();
  return (
    <li className="space-y-2 rounded-lg border border-gray-200 bg-white p-3" data-checklist-row={index}>
      <div className="grid gap-2 md:grid-cols-2">
        <div>
          <label htmlFor={`${id}-title`} className="mb-1 block text-xs font-medium text-gray-700">
            書類名
          </label>
          <input id={`${id}-title`} type="text" className={INPUT} value={row.title} onChange={(e) => onChange({ ...row, title: e.target.value })} />
        </div>
        <div>
          <label htmlFor={`${id}-note`} className="mb-1 block text-xs font-medium text-gray-700">
            備考・要求する条件（原本の注記も確認）
          </label>
          <input id={`${id}-note`} type="text" className={INPUT} value={row.note} onChange={(e) => onChange({ ...row, note: e.target.value })} />
        </div>
      </div>
      <div className="flex flex-wrap gap-x-6 gap-y-1">
        <TriCheck label="一次に要求する" value={row.first} onChange={(v) => onChange({ ...row, first: v })} />
        <TriCheck label="二次以降に要求する" value={row.all} onChange={(v) => onChange({ ...row, all: v })} />
      </div>

      <p className="text-xs break-all text-gray-600">{basisLine(row)}</p>
      <div className="flex flex-wrap items-center gap-2">
        <label htmlFor={`${id}-key`} className="text-xs font-medium text-gray-700">
          対応する提出物
        </label>
        <SelectBox id={`${id}-key`} className={`${INPUT} w-auto max-w-md`} value={row.key} onChange={(e) => onChange(withKey(row, e.target.value))}>
          {SUBMISSION_OPTIONS.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </SelectBox>
      </div>
      {companies.length > 0 && (
        <Disclosure label="会社ごとの適用を指定">
          <ul className="space-y-1">
            {companies.map((c) => (
              <li key={c.id} className="flex flex-wrap items-center gap-2">
                <label htmlFor={`${id}-c${c.id}`} className="min-w-40 text-sm text-gray-800">
                  {c.name}
                </label>
                <SelectBox
                  id={`${id}-c${c.id}`}
                  className={`${INPUT} w-auto`}
                  value={companyChoiceOf(row, c.id)}
                  onChange={(e) => onChange(withCompanyChoice(row, c.id, e.target.value as CompanyChoice))}
                >
                  {COMPANY_CHOICES.map(([value, text]) => (
                    <option key={value} value={value}>
                      {text}
                    </option>
                  ))}
                </SelectBox>
              </li>
            ))}
          </ul>
        </Disclosure>
      )}
    </li>
  );
}

export function ExternalChecklistPanel({ projectId, onChanged }: ExternalChecklistPanelProps) {
  const { toast } = useToast();
  const [rows, setRows] = useState<ExternalChecklistRow[] | null>(null);
  const [companies, setCompanies] = useState<ChecklistCompany[]>([]);
  const [running, setRunning] = useState(false);
  const runningRef = useRef(false);

  useEffect(() => {
    let current = true;
    getProjectCompanies(projectId).then(
      (list) => {
        if (!current) return;
        setCompanies(list.filter((c) => c.role !== '元請').map((c) => ({ id: Number(c.company_id), name: String(c.company_name ?? '') })));
      },
      (e: unknown) => console.error('工事の会社を読めません:', e),
    );
    return () => {
      current = false;
    };
  }, [projectId]);

  const runOne = async (work: () => Promise<void>, fallback: string) => {
    if (runningRef.current) return;
    runningRef.current = true;
    setRunning(true);
    try {
      await work();
    } catch (e) {
      toast(failureText(e, fallback), 'error');
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  const readWorkbook = () =>
    runOne(async () => {
      const read = await readChecklistWorkbook();
      if (read) setRows(read);
    }, '一覧を読めません');

  const openStored = () => runOne(async () => setRows(await loadStoredChecklist(projectId)), 'チェック表を読めません');

  const register = () =>
    runOne(async () => {
      if (!rows) return;
      await registerExternalChecklist(projectId, rows);
      toast(wording(CHECKLIST_REGISTERED), 'success');
      setRows(null);
      await onChanged();
    }, 'チェック表を保存できません');

  const change = (index: number, row: ExternalChecklistRow) => setRows((list) => (list ? list.map((r, i) => (i === index ? row : r)) : list));

  return (
    <section className="space-y-3" aria-label="元請の提出書類一覧" data-external-checklist>
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" {...action('secondary')} disabled={running} onClick={() => void readWorkbook()}>
          <FileSpreadsheet className="h-4 w-4" aria-hidden />
          元請の提出書類一覧を読み込む
        </button>
        <button type="button" {...action('secondary')} disabled={running} onClick={() => void openStored()}>
          <ListChecks className="h-4 w-4" aria-hidden />
          提出書類を選ぶ・追加する
        </button>
        {running && <LoaderCircle className="h-4 w-4 animate-spin text-gray-500" aria-label="処理中" />}
      </div>
      <HintText>{CHECKLIST_HINT}</HintText>
      {rows && (
        <div className="space-y-3" data-checklist-editor>
          <ol className="space-y-2">
            {rows.map((r, i) => (
              <RowEditor key={i} row={r} index={i} companies={companies} onChange={(next) => change(i, next)} />
            ))}
          </ol>
          <div className="flex flex-wrap items-center gap-2">
            <button type="button" {...action('secondary')} disabled={running} onClick={() => setRows((list) => [...(list ?? []), addedRow()])}>
              <Plus className="h-4 w-4" aria-hidden />
              任意の書類を一覧に追加
            </button>
            <span className="flex-1" />
            <button type="button" {...action('secondary')} disabled={running} onClick={() => setRows(null)}>
              中止
            </button>
            <button type="button" {...action('primary')} disabled={running} onClick={() => void register()}>
              確認したチェック表を登録
            </button>
          </div>
        </div>
      )}
    </section>
  );
}
