// The submission file page: the position chosen here decides whether the
// subcontractor builds a package or the prime hands out sheets and imports
// returns that came without a request.
import { useCallback, useEffect, useId, useState } from 'react';
import { LoaderCircle, RefreshCw } from 'lucide-react';
import { describeError } from '../../core/errors';
import { getCompanies } from '../../data/db_companies';
import { getProjects } from '../../data/db_projects';
import type { CompanyRecord, ProjectRecord } from '../../data/records';
import { orderCompanies, orderProjects, PACKAGE_ROLE_KEY, packageRoleOf, type PackageRole } from '../../exchange/submission_page';
import type { PageId } from '../app/navigation';
import { HelpButton } from '../help/HelpButton';
import { action } from '../ui/buttons';
import { RedBox } from './SubmissionParts';
import { SubmissionPrime } from './SubmissionPrime';
import { SubmissionSub } from './SubmissionSub';
import { readStoredJson, writeStoredJson } from '../../exchange/request_values';
import { REQUEST_STEPS } from './SubmissionRequestSteps';
import { ui, type UiText } from '../../core/terminology';

export interface SubmissionPageProps {
  onNavigate: (page: PageId) => void;
  onOpenRequest?: (requestId: string) => void;
}

const ROLES: readonly { role: PackageRole; label: string; note: string }[] = [
  { role: 'sub', label: '下請として：元請へ提出する', note: '元請から依頼が届いた・書類を求められた' },
  { role: 'prime', label: '元請として：下請から受け取る', note: '下請からファイルが届いた・入力用シートを配りたい' },
];

export function SubmissionPage({ onNavigate, onOpenRequest }: SubmissionPageProps) {
  const name = useId();
  const [role, setRole] = useState<PackageRole>(() => packageRoleOf(readStoredJson<unknown>(PACKAGE_ROLE_KEY, null)));
  const [lists, setLists] = useState<{ companies: CompanyRecord[]; projects: ProjectRecord[] } | null>(null);
  const [loadError, setLoadError] = useState<UiText | null>(null);

  const loadLists = useCallback(async () => {
    try {
      const [companies, projects] = await Promise.all([getCompanies(), getProjects()]);
      setLists({ companies: orderCompanies(companies), projects: orderProjects(projects) });
      setLoadError(null);
    } catch (e) {
      setLoadError(ui`一覧の読込に失敗しました: ${describeError(e)}`);
    }
  }, []);

  useEffect(() => {
    void loadLists();
  }, [loadLists]);

  const choose = (next: PackageRole) => {
    setRole(next);
    writeStoredJson(PACKAGE_ROLE_KEY, next);
  };

  return (
    <div className="space-y-4" data-submission-page>
      <div className="space-y-2">
        <div className="flex flex-wrap items-center gap-3">
          <h2 className="text-lg font-bold text-gray-900">提出ファイル（元請 ⇔ 下請のデータの受け渡し）</h2>
          <HelpButton topic="package" label="提出ファイルの使い方（図解）" />
        </div>
        <p className="text-sm text-gray-700">
          会社情報・作業員・資格と、この工事での体制を1つのファイルで受け渡します。取り込みは追加と空欄の補完だけで、登録済みのデータを消しません（「会社情報をこの内容で上書きする」に印を付けたときだけ、会社情報を書き換えます）。
        </p>
      </div>
      <fieldset className="rounded-lg border border-gray-200 bg-white p-3">
        <legend className="px-1 text-sm font-bold text-gray-900">あなたの立場を選んでください</legend>
        <div className="grid grid-cols-1 gap-2 md:grid-cols-2">
          {ROLES.map((r) => (
            <div
              key={r.role}
              className={`flex items-start gap-2 rounded-md border p-3 text-sm ${role === r.role ? 'border-green-600 bg-green-50' : 'border-gray-200 hover:bg-gray-50'}`}
            >
              <input
                id={`${name}-${r.role}`}
                type="radio"
                name={name}
                className="mt-0.5 h-4 w-4"
                value={r.role}
                checked={role === r.role}
                aria-describedby={`${name}-${r.role}-note`}
                onChange={() => choose(r.role)}
              />
              <div>
                <label htmlFor={`${name}-${r.role}`} className="block cursor-pointer font-bold text-gray-900">
                  {r.label}
                </label>
                <p id={`${name}-${r.role}-note`} className="text-xs text-gray-600">
                  {r.note}
                </p>
              </div>
            </div>
          ))}
        </div>
      </fieldset>

      {loadError && (
        <div className="space-y-2">
          <RedBox message={loadError} />
          <button type="button" {...action('secondary')} onClick={() => void loadLists()}>
            <RefreshCw className="h-4 w-4" aria-hidden />
            読み直す
          </button>
        </div>
      )}
      {!lists && !loadError && (
        <p className="flex items-center gap-2 text-sm text-gray-600" role="status">
          <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
          読み込み中…
        </p>
      )}
      {lists &&
        (role === 'sub' ? (
          <SubmissionSub companies={lists.companies} projects={lists.projects} requestSteps={REQUEST_STEPS} />
        ) : (
          <SubmissionPrime projects={lists.projects} onNavigate={onNavigate} onOpenRequest={onOpenRequest} onImported={loadLists} />
        ))}
    </div>
  );
}
