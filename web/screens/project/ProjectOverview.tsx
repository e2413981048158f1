// The overview tab: the project's basic data, its edit form and the next steps.
import { useEffect, useRef, useState } from 'react';
import { Pencil } from 'lucide-react';
import { describeError } from '../../core/errors';
import { getProjectCompanies, getProjectWorkers, updateProject } from '../../data/db_projects';
import { getProjectDocuments, getProjectRequests } from '../../data/db_requests';
import type { ProjectInput, ProjectRecord } from '../../data/records';
import { isRetired } from '../../data/retirement';
import { projectNextSteps, type NextStep } from '../../rules/project_next_steps';
import { ProjectForm } from '../master/ProjectForm';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import type { InnerFocus } from './structure_data';
import { ui } from '../../core/terminology';

const unset = (v: string | null | undefined) => (v === null || v === undefined || v.trim() === '' ? '未設定' : v);

async function loadSteps(project: ProjectRecord): Promise<NextStep[]> {
  const [companies, workers, requests, documents] = await Promise.all([
    getProjectCompanies(project.id),
    getProjectWorkers(project.id),
    getProjectRequests(project.id),
    getProjectDocuments(project.id),
  ]);
  const counted = project.status === 'active' ? workers.filter((w) => !isRetired(w)) : workers;
  return projectNextSteps({ companies: companies.length, workers: counted.length, documents: documents.length, requests, status: project.status });
}

export function ProjectOverview({
  project,
  active,
  refreshKey,
  onRefresh,
  onStep,
}: {
  project: ProjectRecord;
  active: boolean;
  refreshKey: number;
  onRefresh: () => Promise<void>;
  onStep: (tab: string, inner?: InnerFocus['tab']) => void;
}) {
  const { toast } = useToast();
  const [steps, setSteps] = useState<NextStep[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [editing, setEditing] = useState(false);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);

  useEffect(() => {
    if (!active) return;
    // A result that arrives after the tab was left or the inputs changed is dropped.
    let current = true;
    setLoading(true);
    loadSteps(project)
      .then((list) => {
        if (!current) return;
        setSteps(list);
        setError(null);
      })
      .catch((e) => {
        if (!current) return;
        console.error('次にすることの読み込みに失敗:', e);
        setError(describeError(e));
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
    // The steps depend on the project's id and status only; other edits of the row do not change them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active, project.id, project.status, refreshKey]);

  const save = async (values: ProjectInput) => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    try {
      await updateProject(project.id, values);
      await onRefresh();
      setEditing(false);
      toast(ui`工事情報を更新しました`);
    } catch (e) {
      toast(ui`保存に失敗しました: ${describeError(e)}`, 'error');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const period = [project.start_date, project.end_date].map(unset).join(' ～ ');
  const rows: [string, string][] = [
    ['発注者', unset(project.client_name)],
    ['元請', unset(project.prime_contractor)],
    ['現場住所', unset(project.site_address)],
    ['工期', period],
  ];

  return (
    <div className="space-y-6">
      <section aria-labelledby="overview-basic" className="rounded-lg border border-gray-200 bg-white p-5">
        <div className="flex flex-wrap items-start justify-between gap-3">
          <h2 id="overview-basic" className="text-base font-bold text-gray-900">
            工事の基本情報
          </h2>
          <button type="button" {...action('secondary')} disabled={editing} onClick={() => setEditing(true)}>
            <Pencil className="h-4 w-4" aria-hidden />
            工事情報を編集
          </button>
        </div>
        <dl className="mt-3 grid grid-cols-[8rem_1fr] gap-x-4 gap-y-2 text-sm">
          {rows.map(([label, value]) => (
            <div key={label} className="contents">
              <dt className="text-gray-500">{label}</dt>
              <dd className={`wrap-anywhere ${value === '未設定' ? 'text-gray-500' : 'text-gray-900'}`}>{value}</dd>
            </div>
          ))}
        </dl>
      </section>

      {editing && <ProjectForm project={project} onSave={(v) => void save(v)} onCancel={() => setEditing(false)} saving={saving} />}

      <section aria-labelledby="overview-next" className="rounded-lg border border-gray-200 bg-white p-5">
        <h2 id="overview-next" className="text-base font-bold text-gray-900">
          次にすること
        </h2>
        <div className="mt-3 text-sm" data-next-steps>
          {error !== null ? (
            <p role="alert" className="rounded-md border border-red-300 bg-red-50 p-3 text-red-900">
              次にすることを読み込めません：{error}
            </p>
          ) : loading && steps === null ? (
            <p className="text-gray-500">確認中…</p>
          ) : steps !== null && steps.length === 0 ? (
            <p className="text-gray-600">いま確認が必要な作業はありません。上のタブから各作業を開けます。</p>
          ) : (
            <ul className="divide-y divide-gray-100">
              {(steps ?? []).map((s) => (
                <li key={s.text} className="flex flex-wrap items-center justify-between gap-3 py-2">
                  <span className="text-gray-900">{s.text}</span>
                  <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => onStep(s.tab, s.inner)}>
                    {s.action}
                  </button>
                </li>
              ))}
            </ul>
          )}
          {loading && steps !== null && <p className="mt-2 text-xs text-gray-500">確認中…</p>}
        </div>
      </section>
    </div>
  );
}
