// The companies page: the own company and the subcontractors, with the form
// for adding and editing and a delete that keeps a backup first.
import { useMemo, useRef, useState } from 'react';
import { Plus } from 'lucide-react';
import { withBackupFirst } from '../../data/backup';
import { companyDeleteMessage, createCompany, deleteCompany, getCompanies, getCompanyDeletionImpact, updateCompany } from '../../data/db';
import type { CompanyDeletionImpact, CompanyInput, CompanyRecord } from '../../data/records';
import { RecordChangedError, RecordGoneError } from '../../data/row_stamp';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { describeError } from '../../core/errors';
import { ScrollIntoView } from '../ui/ScrollIntoView';
import { useToast } from '../ui/Toast';
import { CompanyForm, type CompanySaveOptions } from './CompanyForm';
import { HandoffCopiesPanel } from '../exchange/HandoffCopiesPanel';
import { useReplaceGuard, type MasterValues } from './MasterForm';
import { syncOwnRowToShared } from '../../profile/own_profile';
import { searchKey } from '../../rules/search_key';
import { EmptyList, SearchBox, useLoaded, useOpenerFocus } from './MasterPage';
import { HelpButton } from '../help/HelpButton';
import { useKeptScroll, usePageView } from './view_state';
import { CELL, ROW_BUTTON, ROW_HEIGHT } from './list_table';
import { VirtualBody } from '../ui/VirtualBody';
import { ListHead, listFrameStyle, type ListColumn } from './ListHead';
import { FORM_SLOT, usePageForm } from './page_form';
import { ui, type UiText, wording } from '../../core/terminology';

function syncOutcomeToast(outcome: string): { message: UiText; kind: 'success' | 'error' } | null {
  if (outcome === 'skipped') return null;
  if (outcome === 'ok') return { message: ui`自社情報にも反映しました`, kind: 'success' };
  if (outcome === 'conflict')
    return { message: ui`自社情報はほかの製品で変更されていたため、反映していません。「自社情報」で読み直してください`, kind: 'error' };
  return { message: ui`自社情報に反映できませんでした: ${outcome}`, kind: 'error' };
}

// The name and the licence number share the width left; at 1200 px they get about 170 px each.
const COLUMNS: readonly ListColumn[] = [
  { label: '会社名', min: 170 },
  { label: '代表者', width: 120 },
  { label: '建設業許可番号', min: 170 },
  { label: '許可期限', width: 104 },
  { label: '電話番号', width: 128 },
  { label: '操作', width: 232 },
];

const dash = (v: string | null | undefined) => (v === null || v === undefined || v === '' ? '-' : v);

export function CompaniesPage() {
  const { toast } = useToast();
  const { data: companies, reload: load, gate } = useLoaded(getCompanies, '会社', 'Failed to load companies:');
  const [view, setView] = usePageView('companies', () => ({ query: '' }));
  const query = view.query;
  const setQuery = (v: string) => setView({ query: v });
  const [copies, setCopies] = useState<CompanyRecord | null>(null);
  const [deleting, setDeleting] = useState<{ company: CompanyRecord; impact: CompanyDeletionImpact | null } | null>(null);
  const copiesOpener = useOpenerFocus();
  const openCopies = (c: CompanyRecord) => {
    copiesOpener.remember();
    setCopies(c);
  };
  const closeCopies = () => {
    setCopies(null);
    copiesOpener.restore();
  };

  const root = useRef<HTMLDivElement>(null);
  useKeptScroll('companies', companies !== null, root);

  const keyed = useMemo(
    // Search keys are computed once per load, not per keystroke.
    () => (companies ?? []).map((c) => ({ c, keys: [c.company_name, c.representative, c.license_number, c.address, c.phone].map((k) => searchKey(k)) })),
    [companies],
  );
  const key = searchKey(query);
  const shown = keyed.filter(({ keys }) => key === '' || keys.some((k) => k.includes(key))).map(({ c }) => c);
  const ownCompany = (companies ?? []).find((c) => Number(c.is_own_company) === 1) ?? null;

  // Opening another company's form over unsaved input asks first.
  const guard = useReplaceGuard();
  const form = usePageForm<CompanyRecord>(load, guard);

  const save = async (values: MasterValues, options: CompanySaveOptions) => {
    const input = values as unknown as CompanyInput;
    let editing = false;
    try {
      const saved = await form.save(async (company) => {
        editing = company !== null;
        if (company) await updateCompany(company.id, input, company.updated_at);
        else await createCompany(input);
      });
      if (!saved) return;
      toast(editing ? ui`会社情報を更新しました` : ui`会社を登録しました`);
    } catch (e) {
      // A row changed or deleted elsewhere: the form stays open with its input.
      toast(e instanceof RecordChangedError || e instanceof RecordGoneError ? wording(e.message) : ui`保存に失敗しました: ${describeError(e)}`, 'error');
      return;
    }
    if (options.syncShared) {
      let outcome: string;
      try {
        outcome = await syncOwnRowToShared();
      } catch (e) {
        outcome = describeError(e);
      }
      const t = syncOutcomeToast(outcome);
      if (t) toast(t.message, t.kind);
    }
  };

  const askDelete = (company: CompanyRecord) => {
    setDeleting({ company, impact: null });
    getCompanyDeletionImpact(company.id).then(
      (impact) => setDeleting((d) => (d && d.company.id === company.id ? { ...d, impact } : d)),
      () => {},
    );
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    const { company } = deleting;
    try {
      await withBackupFirst('delete-company', () => deleteCompany(company.id));
      form.drop((f) => f.id === company.id);
      if (copies?.id === company.id) setCopies(null);
      setDeleting(null);
      await load();
      toast(ui`会社を削除しました`);
    } catch (e) {
      setDeleting(null);
      toast(ui`削除に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  if (companies === null) return gate;

  const renderRow = (c: CompanyRecord, index: number) => (
    <tr key={c.id} data-row={index} data-key={c.id} aria-rowindex={index + 2} style={{ height: ROW_HEIGHT }}>
      <td className={CELL}>
        <div className="flex min-w-0 items-center gap-2">
          <span className="min-w-0 truncate" title={c.company_name}>
            {dash(c.company_name)}
          </span>
          {Number(c.is_own_company) === 1 && (
            <span className="shrink-0 rounded bg-blue-100 px-1.5 py-0.5 text-xs font-medium text-blue-800" title="書類の作成会社欄に使用されます">
              自社
            </span>
          )}
        </div>
      </td>
      <td className={`${CELL} truncate`} title={c.representative}>
        {dash(c.representative)}
      </td>
      <td className={`${CELL} truncate`} title={c.license_number}>
        {dash(c.license_number)}
      </td>
      <td className={`${CELL} truncate`} title={c.license_expiry}>
        {dash(c.license_expiry)}
      </td>
      <td className={`${CELL} truncate`} title={c.phone}>
        {dash(c.phone)}
      </td>
      <td className={CELL}>
        <div className="flex gap-1">
          <button type="button" {...action('secondary', ROW_BUTTON)} aria-label={`${c.company_name}の書類の写し`} onClick={() => openCopies(c)}>
            書類の写し
          </button>
          <button type="button" {...action('secondary', ROW_BUTTON)} aria-label={`${c.company_name}を編集`} onClick={() => form.open(c)}>
            編集
          </button>
          <button type="button" {...action('danger', ROW_BUTTON)} aria-label={`${c.company_name}を削除`} onClick={() => askDelete(c)}>
            削除
          </button>
        </div>
      </td>
    </tr>
  );

  return (
    <div ref={root} className="space-y-4">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-xl font-bold text-gray-900">会社</h1>
          <p className="text-sm text-gray-600">
            自社・下請会社の情報を管理します（{shown.length}/{companies.length}件）
          </p>
        </div>
        <div className="flex items-center gap-2">
          <SearchBox label="会社を検索" placeholder="会社名・代表者・許可番号などで検索..." clearLabel="検索の文字を消す" value={query} onChange={setQuery} />
          <HelpButton topic="companies" />
          <button type="button" {...action('primary')} onClick={() => form.open(null)}>
            <Plus className="h-4 w-4" aria-hidden />
            会社を追加
          </button>
        </div>
      </header>

      {form.shown && (
        <CompanyForm
          key={form.shown.key}
          company={form.shown.of}
          onSave={save}
          onCancel={form.cancel}
          saving={form.saving}
          otherOwnName={ownCompany && ownCompany.id !== form.shown.of?.id ? ownCompany.company_name : null}
          onDirtyChange={guard.reporter(FORM_SLOT, '会社')}
        />
      )}
      {guard.dialog}

      {copies && (
        <ScrollIntoView key={copies.id}>
          <section className="space-y-3 rounded-lg border border-gray-200 bg-white p-4">
            <div className="flex items-center justify-between">
              <h2 className="font-bold text-gray-900">{copies.company_name} の書類の写し</h2>
              <button type="button" {...action('secondary', ROW_BUTTON)} onClick={closeCopies}>
                閉じる
              </button>
            </div>
            <HandoffCopiesPanel companyId={copies.id} />
          </section>
        </ScrollIntoView>
      )}

      {companies.length === 0 ? (
        <EmptyList title="会社が登録されていません" hint="「会社を追加」ボタンから自社情報を登録してください" />
      ) : shown.length === 0 ? (
        <EmptyList title="検索に一致する会社がありません" />
      ) : (
        <div className="overflow-clip rounded-lg border border-gray-200 bg-white" style={listFrameStyle(COLUMNS)}>
          <table className="w-full table-fixed text-sm" aria-label="会社の一覧" aria-rowcount={shown.length + 1}>
            <ListHead columns={COLUMNS} />
            <VirtualBody count={shown.length} rowHeight={ROW_HEIGHT} columns={6} renderRow={(i) => renderRow(shown[i], i)} />
          </table>
        </div>
      )}

      <ConfirmDialog
        open={deleting !== null}
        title="会社を削除"
        message={<span className="whitespace-pre-wrap">{deleting ? companyDeleteMessage(deleting.company.company_name, deleting.impact) : ''}</span>}
        confirmLabel="削除"
        onConfirm={confirmDelete}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
