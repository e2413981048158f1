// The companies of a project: tier, ordering company, contract amount and the
// engineer and contract fields of each, removal with its impact, the record
// panel and the candidates.
import { useMemo, useRef, useState } from 'react';
import { Plus } from 'lucide-react';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { assignCompanyToProject, getCompanyRemovalImpact, removeCompanyFromProject } from '../../data/db_projects';
import type { CompanyRecord, CompanyRemovalImpact, ProjectCompanyRecord, ProjectRecord } from '../../data/records';
import { currentOwnProfile, engineerCandidatesFromProfile } from '../../profile/own_profile';
import { matchesSearch, searchKey } from '../../rules/search_key';
import { newCompanyPlacement } from '../../rules/structure_roles';
import { StructureExampleDiagram } from '../help/StructureExampleDiagram';
import { SearchBox } from '../master/MasterPage';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { Disclosure } from '../ui/Disclosure';
import { useToast } from '../ui/Toast';
import { CompanyRecordPanel } from './CompanyRecordPanel';
import { CompanyRow, type StaffSuggestions } from './CompanyRow';
import { loopClosingCompanies } from './diagram_tree';
import type { StructureData } from './structure_data';
import { joinUi, ui, type UiText } from '../../core/terminology';

const GUIDANCE: readonly [string, string][] = [
  ['上位会社', '＝その会社に工事を注文した会社です（元請は空欄）。施工体系図・施工体制台帳の階層に使います。'],
  ['請負金額', '＝上位会社との契約金額です。元請の直下（1次）の金額の合計で、施工体制台帳が必要かを判定します。'],
  ['特定専門', '＝鉄筋工事・型枠の組立て工事で、上位の会社と書面で合意して主任技術者を置かない場合だけ「該当」にします。'],
  ['監理補佐・代理人権限・監督員権限', '＝置く場合・定めがある場合だけ入れます（施工体制台帳に載ります）。'],
];

function staffSuggestions(): StaffSuggestions {
  const profile = currentOwnProfile();
  const list = (role: string) => engineerCandidatesFromProfile(profile, role);
  const supervising = list('supervising_engineer');
  const chief = list('chief_engineer');
  const quals = new Set<string>();
  for (const c of [...supervising, ...chief]) for (const q of c.qualifications.split('、')) if (q.trim() !== '') quals.add(q.trim());
  return {
    managerEngineer: supervising.map((c) => c.name),
    chiefEngineer: chief.map((c) => c.name),
    siteAgentName: list('site_agent').map((c) => c.name),
    qualifications: [...quals],
  };
}

function removalMessage(impact: CompanyRemovalImpact): UiText {
  const lines: UiText[] = [];
  if (impact.children.length > 0)
    lines.push(ui`この会社を上位会社にしている ${impact.children.join('、')} は、上位会社が空になります。外したあと選び直してください。`);
  if (impact.workers > 0) lines.push(ui`この会社の作業員 ${impact.workers}名 が、この工事に登録されています。`);
  if (impact.records > 0)
    lines.push(ui`この会社が持ち込む持込機械・車両などが ${impact.records}件 あります。外すと届出は自社の名前で出します（持ち込む会社を選び直してください）。`);
  lines.push(ui`この工事でのこの会社の請負金額・技術者・契約日・工期などの入力も消えます。外す前に自動で控えを取ります。`);
  return joinUi(lines, '\n');
}

export function CompaniesView({ project, data, onChanged }: { project: ProjectRecord; data: StructureData; onChanged: () => Promise<void> }) {
  const { toast } = useToast();
  const [adding, setAdding] = useState(false);
  const addingRef = useRef(false);
  const [removing, setRemoving] = useState<{ row: ProjectCompanyRecord; impact: CompanyRemovalImpact } | null>(null);
  const [withWorkers, setWithWorkers] = useState(true);
  const [query, setQuery] = useState('');
  const suggestions = useMemo(staffSuggestions, []);
  const loops = useMemo(() => loopClosingCompanies(data.projectCompanies), [data.projectCompanies]);

  const assigned = useMemo(() => new Set(data.projectCompanies.map((c) => c.company_id)), [data.projectCompanies]);
  const candidates = useMemo(() => data.companies.filter((c) => !assigned.has(c.id)), [data.companies, assigned]);
  const key = searchKey(query);
  const shown = candidates.length > 5 ? candidates.filter((c) => matchesSearch(c.company_name, key) || matchesSearch(c.representative, key)) : candidates;

  const add = async (company: CompanyRecord) => {
    if (addingRef.current) return;
    addingRef.current = true;
    setAdding(true);
    try {
      const { role, parent } = newCompanyPlacement(data.projectCompanies);
      await assignCompanyToProject(project.id, company.id, role, parent, 0);
      toast(ui`会社を現場に登録しました`);
      await onChanged();
    } catch (e) {
      toast(ui`会社の現場への登録に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      addingRef.current = false;
      setAdding(false);
    }
  };

  const askRemove = async (row: ProjectCompanyRecord) => {
    try {
      const impact = await getCompanyRemovalImpact(project.id, row.company_id);
      setWithWorkers(true);
      setRemoving({ row, impact });
    } catch (e) {
      toast(ui`現場から外せませんでした: ${describeError(e)}`, 'error');
    }
  };

  const remove = async () => {
    if (!removing) return;
    const { row, impact } = removing;
    const alsoWorkers = impact.workers > 0 && withWorkers;
    try {
      await withBackupFirst('remove-company', () => removeCompanyFromProject(project.id, row.company_id, { withWorkers: alsoWorkers }));
      setRemoving(null);
      toast(alsoWorkers ? ui`会社と、その会社の作業員の現場の登録を解除しました` : ui`会社の現場の登録を解除しました`);
      await onChanged();
    } catch (e) {
      setRemoving(null);
      toast(ui`現場から外せませんでした: ${describeError(e)}`, 'error');
    }
  };

  return (
    <div className="space-y-5">
      <div className="rounded-md border border-blue-200 bg-blue-50 p-3 text-sm text-gray-800">
        <p className="font-bold text-blue-900">会社を工事に入れたら、各社の「上位会社」と「請負金額」を入れてください</p>
        <ul className="mt-1 space-y-0.5">
          {GUIDANCE.map(([term, text]) => (
            <li key={term}>
              <b>{term}</b>
              {text}
            </li>
          ))}
        </ul>
        <Disclosure label="図で見る（元請 → 1次 → 2次の入れ方）" className="mt-2">
          <StructureExampleDiagram />
        </Disclosure>
      </div>

      <section aria-labelledby="companies-registered" className="space-y-2">
        <h3 id="companies-registered" className="text-sm font-bold text-gray-900">
          この工事の会社
        </h3>
        {data.projectCompanies.length === 0 ? (
          <p className="rounded-md border border-dashed border-gray-300 p-4 text-sm text-gray-600">
            この工事に登録した会社はまだありません。下の一覧から入れてください（一覧が空なら、先に左の［会社］で会社を登録します）。
          </p>
        ) : (
          <ul className="space-y-3">
            {data.projectCompanies.map((row) => (
              <CompanyRow
                key={row.company_id}
                project={project}
                row={row}
                rows={data.projectCompanies}
                suggestions={suggestions}
                closesLoop={loops.has(row.company_id)}
                onChanged={onChanged}
                onRemove={() => void askRemove(row)}
              />
            ))}
          </ul>
        )}
      </section>

      <CompanyRecordPanel projectId={project.id} companyCount={data.projectCompanies.length} reloadKey={data} onChanged={onChanged} />

      <section aria-labelledby="companies-candidates" className="space-y-2">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h3 id="companies-candidates" className="text-sm font-bold text-gray-900">
            入れられる会社
          </h3>
          {candidates.length > 5 && (
            <SearchBox
              label="会社名・代表者で絞り込み"
              placeholder="会社名・代表者で絞り込み"
              clearLabel="絞り込みをクリア"
              value={query}
              onChange={setQuery}
              className="w-64"
            />
          )}
        </div>
        {candidates.length === 0 ? (
          <p className="rounded-md border border-dashed border-gray-300 p-4 text-sm text-gray-600">
            {data.companies.length === 0
              ? '入れられる会社がありません。先に左の［会社］で自社と下請の会社を登録してください。'
              : '登録済みの会社は、すべてこの工事に入っています。新しい会社は左の［会社］で登録します。'}
          </p>
        ) : shown.length === 0 ? (
          <p className="text-sm text-gray-600">絞り込みに一致する会社がありません</p>
        ) : (
          <ul className="grid grid-cols-1 gap-1 md:grid-cols-2">
            {shown.map((c) => (
              <li key={c.id} className="flex items-center justify-between gap-2 rounded-md border border-gray-200 px-3 py-1.5 text-sm">
                <span className="min-w-0">
                  <span className="wrap-anywhere text-gray-900">{c.company_name || '（会社名なし）'}</span>
                  <span className="ml-2 text-xs text-gray-500 wrap-anywhere">{c.representative}</span>
                </span>
                <button
                  type="button"
                  {...action('secondary', 'shrink-0 px-2 py-1')}
                  aria-label={`${c.company_name}を追加`}
                  disabled={adding}
                  onClick={() => void add(c)}
                >
                  <Plus className="h-4 w-4" aria-hidden />
                  追加
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>

      <ConfirmDialog
        open={removing !== null}
        title={`${removing?.row.company_name ?? ''} をこの工事から外しますか`}
        message={removing ? removalMessage(removing.impact) : ui``}
        confirmLabel="外す"
        onConfirm={remove}
        onCancel={() => setRemoving(null)}
      >
        {removing && removing.impact.workers > 0 && (
          <label className="mt-3 flex items-start gap-2 text-sm text-gray-800">
            <input type="checkbox" className="mt-0.5 h-4 w-4" checked={withWorkers} onChange={(e) => setWithWorkers(e.target.checked)} />
            <span>この会社の作業員 {removing.impact.workers}名 も、この工事から外す（作業員の登録と、ほかの工事はそのまま）</span>
          </label>
        )}
      </ConfirmDialog>
    </div>
  );
}
