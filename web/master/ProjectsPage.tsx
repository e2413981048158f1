// The projects page: the list of construction projects, with adding,
// duplicating and deleting (after a backup), and the way into a project.
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { Plus, Search, X } from 'lucide-react';
import { withBackupFirst } from '../data/backup';
import { createProject, deleteProject, duplicateProject, getProjects } from '../data/db';
import type { ProjectInput, ProjectRecord } from '../data/records';
import { action } from '../shell/buttons';
import { ConfirmDialog } from '../shell/ConfirmDialog';
import { describeError } from '../shell/errors';
import { LoadErrorPanel } from '../shell/LoadErrorPanel';
import type { ProjectsPageProps } from '../shell/slots/types';
import { useToast } from '../shell/toast';
import { projectPeriod, projectStatusBadge, type StatusTone } from './project_form_values';
import { ProjectForm } from './ProjectForm';
import { matchesSearch, searchKey } from './search_key';

const TONE: Record<StatusTone, string> = {
  green: 'bg-green-100 text-green-800',
  gray: 'bg-gray-100 text-gray-700',
  slate: 'bg-slate-200 text-slate-700',
  amber: 'bg-amber-100 text-amber-900',
};

const dash = (v: string | null | undefined) => (v === null || v === undefined || v.trim() === '' ? '-' : v);

export function projectDeleteMessage(name: string): string {
  return [
    `「${name}」を削除しますか？`,
    '',
    'この工事の体制（会社・作業員の登録）・持ち込み・提出・出力履歴の記録も全て削除されます（会社・作業員の登録そのものは残ります）。',
    '',
    '削除の直前の状態は自動バックアップに残ります（［設定とデータ］→［バックアップと復元］から戻せます）。',
  ].join('\n');
}

export function ProjectsPage({ onOpen }: ProjectsPageProps) {
  const { toast } = useToast();
  const [projects, setProjects] = useState<ProjectRecord[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [query, setQuery] = useState('');
  const [formKey, setFormKey] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const [duplicating, setDuplicating] = useState(false);
  const duplicatingRef = useRef(false);
  const [deleting, setDeleting] = useState<ProjectRecord | null>(null);
  const opener = useRef<HTMLElement | null>(null);

  const load = useCallback(async () => {
    try {
      const list = await getProjects();
      setProjects(list);
      setLoadError(null);
    } catch (e) {
      console.error('Failed to load projects:', e);
      setLoadError(describeError(e));
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const keyed = useMemo(
    () => (projects ?? []).map((p) => ({ p, keys: [p.project_name, p.client_name, p.prime_contractor, p.site_address] })),
    [projects],
  );
  const key = searchKey(query);
  const shown = keyed.filter(({ keys }) => keys.some((k) => matchesSearch(k, key))).map(({ p }) => p);

  const openForm = () => {
    opener.current = document.activeElement as HTMLElement | null;
    setFormKey((k) => (k ?? 0) + 1);
  };

  const closeForm = () => {
    setFormKey(null);
    const back = opener.current;
    opener.current = null;
    requestAnimationFrame(() => back?.isConnected && back.focus());
  };

  const save = async (values: ProjectInput) => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    try {
      await createProject(values);
      closeForm();
      await load();
      toast('工事を登録しました');
    } catch (e) {
      toast(`保存に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const duplicate = async (project: ProjectRecord) => {
    if (duplicatingRef.current) return;
    duplicatingRef.current = true;
    setDuplicating(true);
    try {
      await duplicateProject(project.id);
      await load();
      toast('工事を複製しました');
    } catch (e) {
      console.error('Failed to duplicate project:', e);
      toast(`工事の複製に失敗しました: ${describeError(e)}`, 'error');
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
      toast('工事を削除しました');
    } catch (e) {
      setDeleting(null);
      toast(`削除に失敗しました: ${describeError(e)}`, 'error');
    }
  };

  /** Row buttons act on their own; the click must not also open the project. */
  const rowButton = (fn: () => void) => (e: MouseEvent) => {
    e.stopPropagation();
    fn();
  };

  if (loadError !== null && projects === null) {
    return (
      <LoadErrorPanel
        title="工事"
        message={loadError}
        onRetry={() => {
          setLoadError(null);
          void load();
        }}
      />
    );
  }
  if (projects === null) return <p className="text-sm text-gray-500">読み込み中...</p>;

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
            <div className="relative">
              <Search className="pointer-events-none absolute left-2.5 top-2.5 h-4 w-4 text-gray-400" aria-hidden />
              <input
                type="search"
                aria-label="工事を検索"
                className="w-80 rounded-md border border-gray-300 py-2 pl-8 pr-8 text-sm [&::-webkit-search-cancel-button]:appearance-none focus:border-blue-500 focus:outline-none focus:ring-2 focus:ring-blue-200"
                placeholder="工事名・発注者・元請で検索..."
                value={query}
                onChange={(e) => setQuery(e.target.value)}
              />
              {query !== '' && (
                <button type="button" className="absolute right-1.5 top-1.5 rounded p-1 text-gray-500 hover:bg-gray-100" aria-label="検索をクリア" title="検索をクリア" onClick={() => setQuery('')}>
                  <X className="h-4 w-4" aria-hidden />
                </button>
              )}
            </div>
          )}
          <button type="button" {...action('primary')} onClick={openForm}>
            <Plus className="h-4 w-4" aria-hidden />
            工事を追加
          </button>
        </div>
      </header>

      {formKey !== null && <ProjectForm key={formKey} project={null} onSave={save} onCancel={closeForm} saving={saving} />}

      {projects.length === 0 ? (
        <div className="rounded-lg border border-dashed border-gray-300 bg-white p-8 text-center">
          <p className="font-medium text-gray-800">工事が登録されていません</p>
          <p className="mt-1 text-sm text-gray-500">「工事を追加」から登録してください</p>
        </div>
      ) : shown.length === 0 ? (
        <p className="rounded-lg border border-dashed border-gray-300 bg-white p-8 text-center text-sm text-gray-600">検索に一致する工事がありません</p>
      ) : (
        <div className="overflow-x-auto rounded-lg border border-gray-200 bg-white">
          <table className="w-full table-fixed text-sm">
            <thead className="bg-gray-50 text-left text-gray-700">
              <tr>
                <th className="w-[34%] px-3 py-2 font-medium">工事名</th>
                <th className="px-3 py-2 font-medium">発注者</th>
                <th className="px-3 py-2 font-medium">元請</th>
                <th className="w-[12.5rem] px-3 py-2 font-medium">工期</th>
                <th className="w-36 px-3 py-2 font-medium">状態</th>
                <th className="w-[12.75rem] px-3 py-2 font-medium">操作</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((p) => {
                const badge = projectStatusBadge(p.status);
                return (
                  <tr key={p.id} className="cursor-pointer border-t border-gray-100 hover:bg-gray-50" onClick={() => onOpen(p)}>
                    <td className="px-3 py-2">
                      <button type="button" {...action('link', 'max-w-full')} title={p.project_name} onClick={rowButton(() => onOpen(p))}>
                        <span className="truncate">{dash(p.project_name)}</span>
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
                        <button type="button" {...action('secondary', 'whitespace-nowrap px-2 py-1')} aria-label={`${p.project_name}を開く`} onClick={rowButton(() => onOpen(p))}>
                          開く
                        </button>
                        <button type="button" {...action('secondary', 'whitespace-nowrap px-2 py-1')} aria-label={`${p.project_name}を複製`} disabled={duplicating} onClick={rowButton(() => void duplicate(p))}>
                          複製
                        </button>
                        <button type="button" {...action('danger', 'whitespace-nowrap px-2 py-1')} aria-label={`${p.project_name}を削除`} onClick={rowButton(() => setDeleting(p))}>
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
        message={deleting ? projectDeleteMessage(deleting.project_name) : ''}
        confirmLabel="削除"
        onConfirm={confirmDelete}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
