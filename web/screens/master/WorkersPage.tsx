// The workers page: the workers of all companies with their filters, the
// worker form, and a delete that keeps a backup first.
import { useMemo, useRef, useState } from 'react';
import { Plus } from 'lucide-react';
import { withBackupFirst } from '../../data/backup';
import { createWorker, deleteWorker, getCompanies, getWorkers, updateWorker } from '../../data/db';
import { normalizeDate, todayIso } from '../../data/dates';
import type { CompanyRecord, WorkerInput, WorkerRecord } from '../../data/records';
import { isRetired } from '../../data/retirement';
import { RecordChangedError, RecordGoneError } from '../../data/row_stamp';
import { ageAt, ageCategory, ageCategoryClass, ageCategoryLabel, INSURANCE_ISSUE_LABELS, socialInsuranceIssues } from '../../rules/worker_rules';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { describeError } from '../../core/errors';
import { useToast } from '../ui/Toast';
import { useReplaceGuard, type MasterValues } from './MasterForm';
import { searchKey } from '../../rules/search_key';
import { EmptyList, SearchBox, useLoaded, useOpenerFocus } from './MasterPage';
import { HelpButton } from '../help/HelpButton';
import { workerSavedMessage } from './worker_options';
import { ForeignWorkerPanel } from './ForeignWorkerPanel';
import { QualificationPanel } from './QualificationPanel';
import { usePageView, useKeptScroll } from './view_state';
import { CELL, ROW_BUTTON, ROW_HEIGHT } from './list_table';
import { VirtualBody } from '../ui/VirtualBody';
import { ListHead, listFrameStyle, type ListColumn } from './ListHead';
import { WorkerForm } from './WorkerForm';
import { FORM_SLOT, usePageForm } from './page_form';
import { SelectBox } from '../ui/SelectBox';
import { ui } from '../../core/terminology';

// The name (with its badges) and the company share the width left.
const COLUMNS: readonly ListColumn[] = [
  { label: '氏名', min: 150 },
  { label: '所属会社', min: 150 },
  { label: '生年月日', width: 104 },
  { label: '年齢', width: 88 },
  { label: '健康診断', width: 104 },
  { label: '血液型', width: 72 },
  { label: '操作', width: 256 },
];

const dash = (v: string | null | undefined) => (v === null || v === undefined || String(v).trim() === '' ? '-' : v);

interface WorkersView extends Record<string, string | boolean> {
  query: string;
  companyFilter: string;
  insuranceOnly: boolean;
  showRetired: boolean;
}

interface Row {
  w: WorkerRecord;
  keys: string[];
  retired: boolean;
  issues: string[];
}

async function readWorkersPage(): Promise<{ workers: WorkerRecord[]; companies: CompanyRecord[] }> {
  const [workers, companies] = await Promise.all([getWorkers(), getCompanies()]);
  return { workers, companies };
}

export function WorkersPage({ initialInsuranceOnly = false }: { initialInsuranceOnly?: boolean }) {
  const { toast } = useToast();
  const { data, reload: load, gate, setData } = useLoaded(readWorkersPage, '作業員', 'Failed to load data:');
  // The dashboard opens the page with the insurance filter on; otherwise the
  // filters of the last visit in this session come back.
  const [view, setView] = usePageView<WorkersView>(
    'workers',
    () => ({ query: '', companyFilter: '', insuranceOnly: false, showRetired: false }),
    initialInsuranceOnly ? { insuranceOnly: true } : {},
  );
  const { query, insuranceOnly, showRetired } = view;
  const setQuery = (v: string) => setView({ query: v });
  const setCompanyFilter = (v: string) => setView({ companyFilter: v });
  const setInsuranceOnly = (v: boolean) => setView({ insuranceOnly: v });
  const setShowRetired = (v: boolean) => setView({ showRetired: v });
  const root = useRef<HTMLDivElement>(null);
  useKeptScroll('workers', data !== null, root);
  const [deleting, setDeleting] = useState<WorkerRecord | null>(null);
  const [panel, setPanel] = useState<{ w: WorkerRecord; kind: 'qualifications' | 'foreign' } | null>(null);
  // Opening another worker's form or panel over unsaved input asks first.
  const guard = useReplaceGuard();
  const form = usePageForm<WorkerRecord>(load, guard);
  const panelOpener = useOpenerFocus();
  // Panels open above the list, where the clerk sees them; closing one puts
  // the list back and the focus on the button that opened it.
  const togglePanel = (w: WorkerRecord, kind: 'qualifications' | 'foreign') => {
    const from = document.activeElement as HTMLElement | null;
    guard.replace('panel', () => {
      if (panel?.w.id === w.id && panel.kind === kind) {
        setPanel(null);
        return;
      }
      panelOpener.remember(from);
      setPanel({ w, kind });
    });
  };
  const closePanel = () => {
    setPanel(null);
    panelOpener.restore();
  };

  // Search keys are computed once per load, not per keystroke.
  const rows = useMemo<Row[]>(() => {
    const today = todayIso();
    return (data?.workers ?? []).map((w) => ({
      w,
      keys: [`${w.last_name} ${w.first_name}`, `${w.last_name_kana} ${w.first_name_kana}`, w.company_name ?? '', w.blood_type].map((k) => searchKey(k)),
      retired: isRetired(w, today),
      issues: socialInsuranceIssues(w).map((f) => INSURANCE_ISSUE_LABELS[f.code]),
    }));
  }, [data]);
  const key = searchKey(query);
  // A filter on a company deleted since the last visit shows everyone.
  const companyFilter = data?.companies.some((c) => String(c.id) === view.companyFilter) ? view.companyFilter : '';
  const retiredCount = rows.filter((r) => r.retired).length;
  const issueCount = rows.filter((r) => r.issues.length > 0).length;
  const shown = rows.filter(
    (r) =>
      (showRetired || !r.retired) &&
      (companyFilter === '' || String(r.w.company_id) === companyFilter) &&
      (!insuranceOnly || r.issues.length > 0) &&
      (key === '' || r.keys.some((k) => k.includes(key))),
  );

  const save = async (values: MasterValues) => {
    const input = values as unknown as WorkerInput;
    let editing = false;
    try {
      const saved = await form.save(async (worker) => {
        editing = worker !== null;
        if (worker) await updateWorker(worker.id, input, worker.updated_at);
        else await createWorker(input);
      });
      if (saved) toast(workerSavedMessage(editing, String(values.retired_at ?? ''), showRetired));
    } catch (e) {
      toast(ui`保存に失敗しました: ${await saveFailureText(e, Number(values.company_id))}`, 'error');
    }
  };

  // A company deleted elsewhere while the form was open fails the save on the
  // database's link check; say so plainly, and offer only the companies that
  // remain. The form stays open with its input.
  const saveFailureText = async (e: unknown, companyId: number): Promise<string> => {
    if (e instanceof RecordChangedError || e instanceof RecordGoneError) return e.message;
    try {
      const companies = await getCompanies();
      if (!companies.some((c) => c.id === companyId)) {
        setData((d) => (d ? { ...d, companies } : d));
        return '所属会社が見つかりません（ほかの画面で削除されたようです）。所属会社を選び直してください';
      }
    } catch {
      // The first failure is the one to report.
    }
    return describeError(e);
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    const w = deleting;
    try {
      await withBackupFirst('delete-worker', () => deleteWorker(w.id));
      form.drop((f) => f.id === w.id);
      if (panel?.w.id === w.id) setPanel(null);
      setDeleting(null);
      await load();
      toast(ui`作業員を削除しました`);
    } catch (e) {
      setDeleting(null);
      toast(ui`削除に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  if (data === null) return gate;
  const noCompanies = data.companies.length === 0;

  const renderRow = ({ w, retired, issues }: Row, index: number) => {
    const name = `${w.last_name} ${w.first_name}`;
    const age = ageAt(w.birth_date);
    const category = ageCategory(age);
    const ageText = String(w.birth_date ?? '').trim() === '' ? '-' : Number.isNaN(age) ? '生年月日を確認' : `${age}歳`;
    return (
      <tr
        key={w.id}
        data-row={index}
        data-key={w.id}
        aria-rowindex={index + 2}
        style={{ height: ROW_HEIGHT }}
        className={retired ? 'bg-gray-50 text-gray-500' : ''}
      >
        <td className={CELL}>
          <div className="flex min-w-0 items-center gap-1.5">
            <span className="min-w-[4.5em] truncate" title={name}>
              {name}
            </span>
            {issues.length > 0 && (
              <span
                className="min-w-0 shrink truncate rounded bg-amber-100 px-1.5 py-0.5 text-xs text-amber-900"
                title={`社会保険の確認：${issues.join('・')}`}
              >
                社保の確認
              </span>
            )}
            {retired ? (
              <span
                className="min-w-0 truncate rounded bg-gray-200 px-1.5 py-0.5 text-xs text-gray-800"
                title={normalizeDate(w.retired_at) === null ? '日付として読めない退職日です（［編集］で直せます）' : undefined}
              >
                退職 {w.retired_at}
              </span>
            ) : (
              category !== 'normal' && (
                <span className={`min-w-0 truncate rounded px-1.5 py-0.5 text-xs ${ageCategoryClass(category)}`} title={ageCategoryLabel(category)}>
                  {ageCategoryLabel(category)}
                </span>
              )
            )}
          </div>
        </td>
        <td className={`${CELL} truncate`} title={w.company_name ?? ''}>
          {dash(w.company_name)}
        </td>
        <td className={`${CELL} truncate`} title={w.birth_date ?? ''}>
          {dash(w.birth_date)}
        </td>
        <td className={`${CELL} truncate`} title={ageText}>
          {ageText}
        </td>
        <td className={`${CELL} truncate`} title={w.health_check_date ?? ''}>
          {dash(w.health_check_date)}
        </td>
        <td className={`${CELL} truncate`}>{dash(w.blood_type)}</td>
        <td className={CELL}>
          <div className="flex gap-1">
            <button
              type="button"
              {...action('secondary', ROW_BUTTON)}
              aria-label={`${name}の資格`}
              aria-pressed={panel?.w.id === w.id && panel.kind === 'qualifications'}
              onClick={() => togglePanel(w, 'qualifications')}
            >
              資格
            </button>
            <button
              type="button"
              {...action('secondary', ROW_BUTTON)}
              aria-label={`${name}の外国人就労者情報`}
              aria-pressed={panel?.w.id === w.id && panel.kind === 'foreign'}
              onClick={() => togglePanel(w, 'foreign')}
            >
              外国人
            </button>
            <button type="button" {...action('secondary', ROW_BUTTON)} aria-label={`${name}を編集`} onClick={() => form.open(w)}>
              編集
            </button>
            <button type="button" {...action('danger', ROW_BUTTON)} aria-label={`${name}を削除`} onClick={() => setDeleting(w)}>
              削除
            </button>
          </div>
        </td>
      </tr>
    );
  };

  return (
    <div ref={root} className="space-y-4">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-xl font-bold text-gray-900">作業員</h1>
          <p className="text-sm text-gray-600">
            作業員の基本情報・資格・保険を管理します（{shown.length}/{rows.length}件）
          </p>
        </div>
        <div className="flex items-center gap-2">
          <HelpButton topic="workers" />
          <button
            type="button"
            {...action('primary')}
            disabled={noCompanies}
            title={noCompanies ? '先に左の［会社］で会社を登録してください' : undefined}
            onClick={() => form.open(null)}
          >
            <Plus className="h-4 w-4" aria-hidden />
            作業員を追加
          </button>
        </div>
      </header>
      <div className="flex flex-wrap items-center gap-3">
        <SearchBox
          label="作業員を検索"
          placeholder="氏名・カナ・会社名で検索..."
          clearLabel="検索の文字を消す"
          value={query}
          onChange={setQuery}
          className="w-72"
        />
        <SelectBox
          aria-label="所属会社で絞り込む"
          className="max-w-64 rounded-md border border-gray-300 px-3 py-2 text-sm"
          value={companyFilter}
          onChange={(e) => setCompanyFilter(e.target.value)}
        >
          <option value="">全会社</option>
          {data.companies.map((c) => (
            <option key={c.id} value={String(c.id)}>
              {c.company_name}
            </option>
          ))}
        </SelectBox>
        {(issueCount > 0 || insuranceOnly) && (
          <label className="flex items-center gap-2 text-sm">
            <input type="checkbox" className="h-4 w-4" checked={insuranceOnly} onChange={(e) => setInsuranceOnly(e.target.checked)} />
            社会保険の確認が必要な人だけ（{issueCount}名）
          </label>
        )}
        {(retiredCount > 0 || showRetired) && (
          <label className="flex items-center gap-2 text-sm">
            <input type="checkbox" className="h-4 w-4" checked={showRetired} onChange={(e) => setShowRetired(e.target.checked)} />
            退職者も表示（{retiredCount}名）
          </label>
        )}
      </div>

      {form.shown && (
        <WorkerForm
          key={form.shown.key}
          worker={form.shown.of}
          companies={data.companies}
          onSave={save}
          onCancel={form.cancel}
          saving={form.saving}
          onDirtyChange={guard.reporter(FORM_SLOT, '作業員')}
        />
      )}

      {panel?.kind === 'qualifications' && (
        <QualificationPanel
          key={panel.w.id}
          workerId={panel.w.id}
          workerName={`${panel.w.last_name} ${panel.w.first_name}`}
          onClose={closePanel}
          onDirtyChange={guard.reporter('panel', '資格')}
        />
      )}
      {panel?.kind === 'foreign' && (
        <ForeignWorkerPanel
          key={panel.w.id}
          workerId={panel.w.id}
          workerName={`${panel.w.last_name} ${panel.w.first_name}`}
          onClose={closePanel}
          onDirtyChange={guard.reporter('panel', '外国人就労者情報')}
        />
      )}

      {rows.length === 0 ? (
        <EmptyList
          title="作業員が登録されていません"
          hint={
            noCompanies
              ? '作業員は会社に所属させて登録します。先に左の［会社］で会社を登録してから、作業員を追加してください'
              : '右上の［作業員を追加］から登録してください'
          }
        />
      ) : shown.length === 0 ? (
        <EmptyList title={`検索・絞り込みに一致する作業員がありません${!showRetired && retiredCount > 0 ? '（退職者は［退職者も表示］で出せます）' : ''}`} />
      ) : (
        <div className="overflow-clip rounded-lg border border-gray-200 bg-white" style={listFrameStyle(COLUMNS)}>
          <table className="w-full table-fixed text-sm" aria-label="作業員の一覧" aria-rowcount={shown.length + 1}>
            <ListHead columns={COLUMNS} />
            <VirtualBody count={shown.length} rowHeight={ROW_HEIGHT} columns={7} renderRow={(i) => renderRow(shown[i], i)} />
          </table>
        </div>
      )}

      {guard.dialog}

      <ConfirmDialog
        open={deleting !== null}
        title="作業員を削除"
        message={
          <span className="whitespace-pre-wrap">
            {deleting
              ? `「${deleting.last_name} ${deleting.first_name}」を削除しますか？\n\n資格・外国人情報・書類の写し（Pellumo から受領）・工事への登録も全て削除されます（会社はそのままです）。\n\n辞めた人は削除せず、［編集］で［退職日］を入れると、資格と工事への登録の記録を残したまま一覧から外せます。\n削除の直前の状態は自動バックアップに残ります（［設定とデータ］→［バックアップと復元］から戻せます）。`
              : ''}
          </span>
        }
        confirmLabel="削除"
        onConfirm={confirmDelete}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
