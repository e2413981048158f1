// The projects page: the list of construction projects, with adding,
// duplicating and deleting (after a backup), and the way into a project.
import { useMemo, useRef, useState, type MouseEvent } from 'react';
import { Plus } from 'lucide-react';
import { withBackupFirst } from '../../data/backup';
import { createProject, deleteProject, duplicateProject, getProjects } from '../../data/db';
import type { ProjectInput, ProjectRecord } from '../../data/records';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { describeError } from '../../core/errors';
import { HelpButton } from '../help/HelpButton';
import type { ProjectsPageProps } from '../app/slots/types';
import { useToast } from '../ui/Toast';
import { projectPeriod, projectStatusBadge, type StatusTone } from './project_form_values';
import { EmptyList, SearchBox, useLoaded } from './MasterPage';
import { usePageForm } from './page_form';
import { ProjectForm } from './ProjectForm';
import { matchesSearch, searchKey } from '../../rules/search_key';
import { ListHead, listFrameStyle, type ListColumn } from './ListHead';
import { joinUi, ui, type UiText } from '../../core/terminology';

const TONE: Record<StatusTone, string> = {
  green: 'bg-green-100 text-green-800',
  gray: 'bg-gray-100 text-gray-700',
  slate: 'bg-slate-200 text-slate-700',
  amber: 'bg-amber-100 text-amber-900',
};

// The name, the client and the prime contractor share the width left.
const COLUMNS: readonly ListColumn[] = [
  { label: '工事名', min: 140 },
  { label: '発注者', min: 140 },
  { label: '元請', min: 140 },
  { label: '工期', width: 184 },
  { label: '状態', width: 88 },
  { label: '操作', width: 224 },
];

const dash = (v: string | null | undefined) => (v === null || v === undefined || v.trim() === '' ? '-' : v);

function projectDeleteMessage(name: string): UiText {
  return joinUi(
    [
      ui`「${name}」を削除しますか？`,
      ui``,
      ui`この工事の体制（会社・作業員の登録）・持ち込み・提出・出力履歴の記録も全て削除されます（会社・作業員の登録そのものは残ります）。`,
      ui``,
      ui`削除の直前の状態は自動バックアップに残ります（［設定とデータ］→［バックアップと復元］から戻せます）。`,
    ],
    '\n',
  );
}

export function ProjectsPage({ onOpen }: ProjectsPageProps) {
  const { toast } = useToast();
  const { data: projects, reload: load, gate } = useLoaded(getProjects, '工事', 'Failed to load projects:');
  const [query, setQuery] = useState('');
  const [duplicating, setDuplicating] = useState(false);
  const duplicatingRef = useRef(false);
  const [deleting, setDeleting] = useState<ProjectRecord | null>(null);
  const form = usePageForm<never>(load);

  const keyed = useMemo(() => (projects ?? []).map((p) => ({ p, keys: [p.project_name, p.client_name, p.prime_contractor, p.site_address] })), [projects]);
  const key = searchKey(query);
  const shown = keyed.filter(({ keys }) => keys.some((k) => matchesSearch(k, key))).map(({ p }) => p);

  const save = async (values: ProjectInput) => {
    try {
      if (await form.save(() => createProject(values).then(() => undefined))) toast(ui`工事を登録しました`);
    } catch (e) {
      toast(ui`保存に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  const duplicate = async (project: ProjectRecord) => {
    if (duplicatingRef.current) return;
    duplicatingRef.current = true;
    setDuplicating(true);
    try {
      await duplicateProject(project.id);
      await load();
      toast(ui`工事を複製しました`);
    } catch (e) {
      console.error('Failed to duplicate project:', e);
      toast(ui`工事の複製に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      duplicatingRef.current = false;
      setDuplicating(false);
    }
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    const project = deleting;
    try {
      await withBackupFirst('delete-project', () => deleteProject(project.id));
      setDeleting(null);
      await load();
      toast(ui`工事を削除しました`);
    } catch (e) {
      setDeleting(null);
      toast(ui`削除に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  /** Row buttons act on their own; the click must not also open the project. */
  const rowButton = (fn: () => void) => (e: MouseEvent) => {
    e.stopPropagation();
    fn();
  };

  if (projects === null) return gate;

  return (
    <div className="space-y-4">
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-xl font-bold text-gray-900">工事</h1>
          <p className="text-sm text-gray-600">
            工事を開くと、体制・提出・書類・保管をまとめて扱えます
            {projects.length > 0 && `（${shown.length}/${projects.length}件）`}
          </p>
        </div>
        <div className="flex items-center gap-2">
          {projects.length > 0 && (
            <SearchBox
              label="工事を検索"
              placeholder="工事名・発注者・元請で検索..."
              clearLabel="検索をクリア"
              value={query}
              onChange={setQuery}
              className="w-72"
            />
          )}
          <HelpButton topic="projects" />
          <button type="button" {...action('primary')} onClick={() => form.open(null)}>
            <Plus className="h-4 w-4" aria-hidden />
            工事を追加
          </button>
        </div>
      </header>

      {form.shown && <ProjectForm key={form.shown.key} project={null} onSave={save} onCancel={form.cancel} saving={form.saving} />}

      {projects.length === 0 ? (
        <EmptyList title="工事が登録されていません" hint="「工事を追加」から登録してください" />
      ) : shown.length === 0 ? (
        <EmptyList title="検索に一致する工事がありません" />
      ) : (
        <div className="overflow-clip rounded-lg border border-gray-200 bg-white" style={listFrameStyle(COLUMNS)}>
          <table className="w-full table-fixed text-sm" aria-label="工事の一覧">
            <ListHead columns={COLUMNS} />
            <tbody>
              {shown.map((p) => {
                const badge = projectStatusBadge(p.status);
                return (
                  <tr key={p.id} className="cursor-pointer border-t border-gray-100 hover:bg-gray-50" onClick={() => onOpen(p)}>
                    <td className="px-3 py-2">
                      <button type="button" {...action('link', 'max-w-full text-left')} title={p.project_name} onClick={rowButton(() => onOpen(p))}>
                        <span className="line-clamp-2 wrap-anywhere">{dash(p.project_name)}</span>
                      </button>
                    </td>
                    <td className="truncate px-3 py-2" title={p.client_name}>
                      {dash(p.client_name)}
                    </td>
                    <td className="truncate px-3 py-2" title={p.prime_contractor}>
                      {dash(p.prime_contractor)}
                    </td>
                    <td className="whitespace-nowrap px-3 py-2">{projectPeriod(p)}</td>
                    <td className="px-3 py-2">
                      <span className={`inline-block rounded px-1.5 py-0.5 text-xs font-medium ${TONE[badge.tone]}`}>{badge.label}</span>
                    </td>
                    <td className="px-3 py-2">
                      <div className="flex gap-1">
                        <button
                          type="button"
                          {...action('secondary', 'whitespace-nowrap px-2 py-1')}
                          aria-label={`${p.project_name}を開く`}
                          onClick={rowButton(() => onOpen(p))}
                        >
                          開く
                        </button>
                        <button
                          type="button"
                          {...action('secondary', 'whitespace-nowrap px-2 py-1')}
                          aria-label={`${p.project_name}を複製`}
                          disabled={duplicating}
                          onClick={rowButton(() => void duplicate(p))}
                        >
                          複製
                        </button>
                        <button
                          type="button"
                          {...action('danger', 'whitespace-nowrap px-2 py-1')}
                          aria-label={`${p.project_name}を削除`}
                          onClick={rowButton(() => setDeleting(p))}
                        >
                          削除
                        </button>
                      </div>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}

      <ConfirmDialog
        open={deleting !== null}
        title="工事を削除"
        message={deleting ? projectDeleteMessage(deleting.project_name) : ui``}
        confirmLabel="削除"
        onConfirm={confirmDelete}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
