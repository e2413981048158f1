// The workers of a project: roster role toggles, removal, candidates with the
// entry check, and the findings of the latest check. Both lists are windowed
// tables, so a site of several hundred workers draws only the rows in view.
import { useMemo, useRef, useState, type ReactNode } from 'react';
import { LoaderCircle, Plus, TriangleAlert, X } from 'lucide-react';
import { describeError } from '../../core/errors';
import { withBackupFirst } from '../../data/backup';
import { assignWorkerToProject, removeWorkerFromProject, updateProjectWorkerRole } from '../../data/db_projects';
import type { ProjectRecord, ProjectWorkerRecord, WorkerRecord } from '../../data/records';
import { isRetired } from '../../data/retirement';
import { currentOwnProfile, staffRolesByName } from '../../profile/own_profile';
import { matchesSearch, searchKey } from '../../rules/search_key';
import { hasRoleTag, ROSTER_ROLE_TAGS, toggleRoleTag } from '../../rules/structure_roles';
import { checkWorkerEntry, type WorkerEntryResult } from '../../rules/worker_entry';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import { SearchBox } from '../master/MasterPage';
import { CELL, ROW_BUTTON, ROW_HEIGHT } from '../master/list_table';
import { VirtualBody } from '../ui/VirtualBody';
import type { StructureData } from './structure_data';
import { joinUi, ui } from '../../core/terminology';

/** Entry-check results by worker, and the order in which workers were first checked. */
export interface EntryChecks {
  order: number[];
  results: ReadonlyMap<number, WorkerEntryResult>;
}

export const NO_CHECKS: EntryChecks = { order: [], results: new Map() };

const fullName = (w: { last_name: string | null; first_name: string | null }) =>
  [w.last_name, w.first_name]
    .map((p) => String(p ?? '').trim())
    .filter((p) => p !== '')
    .join(' ');

/**
 * The height of a row of the project's workers: the five role toggles may take
 * three lines at the smallest window, and every row keeps one height for the window.
 */
const WORKER_ROW_HEIGHT = 96;

const compact = (text: string) => text.normalize('NFKC').replace(/\s+/gu, '');

/** A column of a windowed table: its label (read out only, when `hidden`) and its width. */
interface Column {
  label: string;
  className: string;
  hidden?: boolean;
}

/** A table of the tab whose body holds only the rows near the view, each `rowHeight` high. */
function WindowedTable<T>({
  label,
  columns,
  items,
  rowHeight,
  keyOf,
  cells,
}: {
  label: string;
  columns: readonly Column[];
  items: readonly T[];
  rowHeight: number;
  keyOf: (item: T) => number;
  cells: (item: T) => ReactNode;
}) {
  return (
    <div className="overflow-clip rounded-md border border-gray-200 bg-white">
      <table className="w-full table-fixed text-sm" aria-label={label} aria-rowcount={items.length + 1}>
        <thead className="bg-gray-50 text-left text-xs text-gray-700">
          <tr aria-rowindex={1}>
            {columns.map((c) => (
              <th key={c.label} scope="col" className={`${c.className} px-3 py-2 font-medium`}>
                {c.hidden ? <span className="sr-only">{c.label}</span> : c.label}
              </th>
            ))}
          </tr>
        </thead>
        <VirtualBody
          count={items.length}
          rowHeight={rowHeight}
          columns={columns.length}
          renderRow={(i) => {
            const item = items[i];
            const key = keyOf(item);
            return (
              <tr key={key} data-row={i} data-key={key} aria-rowindex={i + 2} style={{ height: rowHeight }}>
                {cells(item)}
              </tr>
            );
          }}
        />
      </table>
    </div>
  );
}

export function WorkersView({
  project,
  data,
  onChanged,
  checks,
  setChecks,
}: {
  project: ProjectRecord;
  data: StructureData;
  onChanged: () => Promise<void>;
  checks: EntryChecks;
  setChecks: (update: (c: EntryChecks) => EntryChecks) => void;
}) {
  const { toast } = useToast();
  const [updating, setUpdating] = useState(false);
  const updatingRef = useRef(false);
  const [removing, setRemoving] = useState<ProjectWorkerRecord | null>(null);
  const [checking, setChecking] = useState<number | null>(null);
  const [asking, setAsking] = useState<{ worker: WorkerRecord; result: WorkerEntryResult } | null>(null);
  const [query, setQuery] = useState('');

  const staffRoles = useMemo(() => staffRolesByName(currentOwnProfile()), []);
  const onProject = useMemo(() => new Set(data.projectWorkers.map((w) => w.worker_id)), [data.projectWorkers]);
  const candidates = useMemo(() => data.workers.filter((w) => !onProject.has(w.id) && !isRetired(w)), [data.workers, onProject]);
  const key = searchKey(query);
  const shown =
    candidates.length > 5
      ? candidates.filter((w) => matchesSearch(`${w.last_name ?? ''} ${w.first_name ?? ''}`, key) || matchesSearch(w.company_name, key))
      : candidates;

  const toggle = async (w: ProjectWorkerRecord, tag: string) => {
    if (updatingRef.current) return;
    updatingRef.current = true;
    setUpdating(true);
    try {
      await updateProjectWorkerRole(project.id, w.worker_id, toggleRoleTag(w.role_in_project, tag));
      await onChanged();
    } catch (e) {
      toast(ui`役割の更新に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      updatingRef.current = false;
      setUpdating(false);
    }
  };

  const remove = async () => {
    if (!removing) return;
    const w = removing;
    try {
      await withBackupFirst('delete-project-record', () => removeWorkerFromProject(project.id, w.worker_id));
      setRemoving(null);
      toast(ui`作業員の現場の登録を解除しました`);
      await onChanged();
    } catch (e) {
      setRemoving(null);
      toast(ui`現場から外せませんでした: ${describeError(e)}`, 'error');
    }
  };

  const assign = async (worker: WorkerRecord) => {
    try {
      await assignWorkerToProject(project.id, worker.id);
      toast(ui`作業員を現場に登録しました`);
      await onChanged();
    } catch (e) {
      toast(ui`作業員の現場への登録に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  const add = async (worker: WorkerRecord) => {
    if (checking !== null) return;
    setChecking(worker.id);
    try {
      const result = await checkWorkerEntry(worker.id);
      setChecks((c) => ({ order: c.order.includes(worker.id) ? c.order : [...c.order, worker.id], results: new Map(c.results).set(worker.id, result) }));
      if (result.passed) await assign(worker);
      else setAsking({ worker, result });
    } catch (e) {
      toast(ui`作業員の現場への登録に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      setChecking(null);
    }
  };

  const shownCheck = [...checks.order]
    .reverse()
    .map((id) => checks.results.get(id))
    .find((r) => r !== undefined && r.warnings.length > 0);

  const askMessage = asking
    ? joinUi(
        [
          ui`${asking.result.workerName || fullName(asking.worker)} に以下の問題があります:`,
          ui``,
          ...asking.result.warnings.filter((f) => f.level === 'error').map((f) => ui`[${f.category}] ${f.message}`),
          ui``,
          ui`現場の登録を続行しますか？`,
        ],
        '\n',
      )
    : ui``;

  return (
    <div className="space-y-5">
      <section aria-labelledby="workers-registered" className="space-y-2">
        <h3 id="workers-registered" className="text-sm font-bold text-gray-900">
          この工事の作業員
        </h3>
        <HintText>役割を押すと 作業員名簿の※欄（現/作/主/職/安）に反映されます</HintText>
        {data.projectWorkers.length === 0 ? (
          <p className="rounded-md border border-dashed border-gray-300 p-4 text-center text-sm text-gray-600">この工事に登録した作業員はまだいません</p>
        ) : (
          <WindowedTable
            label="この工事の作業員"
            columns={[
              { label: '氏名', className: 'w-[22%]' },
              { label: '会社', className: 'w-[18%]' },
              { label: '役割（名簿の※欄）', className: '' },
              { label: '外す', className: 'w-24', hidden: true },
            ]}
            items={data.projectWorkers}
            rowHeight={WORKER_ROW_HEIGHT}
            keyOf={(w) => w.worker_id}
            cells={(w) => {
              const name = fullName(w) || 'この作業員';
              const retired = isRetired(w);
              const last = checks.results.get(w.worker_id);
              const own = Number(w.company_is_own) === 1;
              const suggested = own ? (staffRoles.get(compact(`${w.last_name ?? ''}${w.first_name ?? ''}`)) ?? []) : [];
              return (
                <>
                  <td className={CELL}>
                    <div className="flex min-w-0 items-center gap-1.5">
                      <span className="truncate font-medium text-gray-900" title={name}>
                        {name}
                      </span>
                      {retired && (
                        <span className="shrink-0 rounded bg-gray-200 px-1.5 py-0.5 text-xs text-gray-700" title={w.retired_at}>
                          退職
                        </span>
                      )}
                      {last && !last.passed && <TriangleAlert className="h-4 w-4 shrink-0 text-amber-600" aria-label="入場前の確認で問題がありました" />}
                    </div>
                  </td>
                  <td className={`${CELL} truncate text-xs text-gray-600`} title={w.company_name ?? ''}>
                    {w.company_name ?? ''}
                  </td>
                  <td className={CELL}>
                    <div className="flex flex-wrap gap-1 py-1">
                      {ROSTER_ROLE_TAGS.map(({ tag }) => {
                        const on = hasRoleTag(w.role_in_project, tag);
                        return (
                          <button
                            key={tag}
                            type="button"
                            aria-pressed={on}
                            aria-label={`${name}の${tag}`}
                            // Not \`disabled\`: a button disabled under the focus drops it to the page, and the
                            // clerk toggling roles by keyboard would lose their place. A press meanwhile is ignored.
                            aria-disabled={updating}
                            className={`rounded-full border px-2 py-0.5 text-xs whitespace-nowrap aria-disabled:opacity-50 ${
                              on ? 'border-blue-600 bg-blue-600 text-white' : 'border-gray-300 bg-white text-gray-700 hover:bg-gray-50'
                            }`}
                            onClick={() => void toggle(w, tag)}
                          >
                            {tag}
                            {!on && suggested.includes(tag) && '（候補）'}
                          </button>
                        );
                      })}
                    </div>
                  </td>
                  <td className={`${CELL} text-right`}>
                    <button type="button" {...action('secondary', ROW_BUTTON)} aria-label={`${name}を外す`} onClick={() => setRemoving(w)}>
                      <X className="h-4 w-4" aria-hidden />
                      外す
                    </button>
                  </td>
                </>
              );
            }}
          />
        )}
      </section>

      {shownCheck && (
        <section
          aria-label={`${shownCheck.workerName} のチェック結果`}
          className={`rounded-md border p-3 text-sm ${shownCheck.passed ? 'border-green-300 bg-green-50 text-green-900' : 'border-yellow-300 bg-yellow-50 text-yellow-900'}`}
          data-entry-findings
        >
          <p className="font-bold">{shownCheck.workerName} のチェック結果</p>
          <ul className="mt-1 list-disc pl-5">
            {shownCheck.warnings.map((f) => (
              <li key={`${f.category}:${f.message}`}>
                [{f.category}] {f.message}
              </li>
            ))}
          </ul>
        </section>
      )}

      <section aria-labelledby="workers-candidates" className="space-y-2">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h3 id="workers-candidates" className="text-sm font-bold text-gray-900">
            入れられる作業員
          </h3>
          {candidates.length > 5 && (
            <SearchBox
              label="氏名・会社名で絞り込み"
              placeholder="氏名・会社名で絞り込み"
              clearLabel="絞り込みをクリア"
              value={query}
              onChange={setQuery}
              className="w-64"
            />
          )}
        </div>
        {candidates.length === 0 ? (
          <p className="rounded-md border border-dashed border-gray-300 p-4 text-sm text-gray-600">
            {data.workers.length === 0
              ? '入れられる作業員がいません。先に左の［作業員］で作業員を登録してください（退職日が入った人は候補に出しません）。'
              : '登録済みの作業員は、すべてこの工事に入っています（退職日が入った人は候補に出しません）。'}
          </p>
        ) : shown.length === 0 ? (
          <p className="text-sm text-gray-600">絞り込みに一致する作業員がありません</p>
        ) : (
          <WindowedTable
            label="入れられる作業員"
            columns={[
              { label: '氏名', className: 'w-[40%]' },
              { label: '会社', className: '' },
              { label: '追加', className: 'w-24', hidden: true },
            ]}
            items={shown}
            rowHeight={ROW_HEIGHT}
            keyOf={(w) => w.id}
            cells={(w) => {
              const name = fullName(w) || '（氏名なし）';
              return (
                <>
                  <td className={`${CELL} truncate text-gray-900`} title={name}>
                    {name}
                  </td>
                  <td className={`${CELL} truncate text-xs text-gray-600`} title={w.company_name ?? ''}>
                    {w.company_name ?? ''}
                  </td>
                  <td className={`${CELL} text-right`}>
                    <button
                      type="button"
                      {...action('secondary', ROW_BUTTON)}
                      aria-label={`${name}を追加`}
                      disabled={checking !== null}
                      onClick={() => void add(w)}
                    >
                      {checking === w.id ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Plus className="h-4 w-4" aria-hidden />}
                      追加
                    </button>
                  </td>
                </>
              );
            }}
          />
        )}
      </section>

      <ConfirmDialog
        open={removing !== null}
        title={`${removing ? fullName(removing) || 'この作業員' : ''} をこの工事から外しますか`}
        message={ui`この工事での役割（現/作/主/職/安）の印も消えます。作業員の登録と、ほかの工事はそのままです。\n\n外す前に自動で控えを取ります。`}
        confirmLabel="外す"
        onConfirm={remove}
        onCancel={() => setRemoving(null)}
      />
      <ConfirmDialog
        open={asking !== null}
        title="現場に登録する前の確認"
        message={askMessage}
        confirmLabel="続行"
        variant="warning"
        onConfirm={async () => {
          const w = asking?.worker;
          setAsking(null);
          if (w) await assign(w);
        }}
        onCancel={() => setAsking(null)}
      />
    </div>
  );
}
