// The prime contractor's side of the submission page: blank intake sheets for
// subcontractors without this system, and imports of packages and filled
// sheets that arrive without a request.
import { useEffect, useId, useState } from 'react';
import { FileSpreadsheet, FolderOpen, LoaderCircle } from 'lucide-react';
import { describeError } from '../../core/errors';
import { ui, type UiText } from '../../core/terminology';
import { getProjectCompanies } from '../../data/db_projects';
import type { ProjectCompanyRecord, ProjectRecord } from '../../data/records';
import { pickReturnFile, saveBlankIntakeSheet, type PickedReturn } from '../../exchange/intake_files';
import { hasUnresolvedInsuranceConflict } from '../../exchange/package';
import { importSubmissionPackage } from '../../exchange/package_db';
import { OVERWRITE_CHOICE_EXCHANGE, OVERWRITE_EXPLAINED, type PackageMergeResult } from '../../exchange/package_merge';
import { mergeResultLines, needsProject, packageCreatedDate, returnCountsLine } from '../../exchange/submission_page';
import { STRUCTURE_ROLES } from '../../rules/structure_roles';
import type { PageId } from '../app/navigation';
import { RoleLane } from '../help/RoleLane';
import { StepFlow } from '../help/StepFlow';
import { PRIME_ROLE_STEPS } from '../help/step_tables';
import { action } from '../ui/buttons';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import { InsuranceConflictChooser } from './InsuranceConflictChooser';
import { ChoiceSelect, RedBox, StepSection } from './SubmissionParts';

const OVERWRITE_LABEL = `${OVERWRITE_CHOICE_EXCHANGE}（${OVERWRITE_EXPLAINED}）`;

function TextInput({
  id,
  label,
  value,
  onChange,
  placeholder,
}: {
  id: string;
  label: string;
  value: string;
  onChange: (v: string) => void;
  placeholder?: string;
}) {
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-700">
        {label}
      </label>
      <input
        id={id}
        type="text"
        value={value}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
        className="w-full rounded-md border border-gray-300 px-3 py-2 text-sm focus:border-blue-500 focus:ring-2 focus:ring-blue-200 focus:outline-none"
      />
    </div>
  );
}

export function SubmissionPrime({
  projects,
  onNavigate,
  onOpenRequest,
  onImported,
}: {
  projects: readonly ProjectRecord[];
  onNavigate: (page: PageId) => void;
  onOpenRequest?: (requestId: string) => void;
  onImported: () => Promise<void>;
}) {
  const { toast } = useToast();
  const uid = useId();

  // Section A: a blank intake sheet.
  const [sheetProject, setSheetProject] = useState('');
  const [sheetCompany, setSheetCompany] = useState('');
  const [sheetNote, setSheetNote] = useState('');
  const [sheetBusy, setSheetBusy] = useState(false);

  // Section B: a returned file.
  const [loaded, setLoaded] = useState<PickedReturn | null>(null);
  const [pickError, setPickError] = useState<UiText | null>(null);
  const [picking, setPicking] = useState(false);
  const [overwrite, setOverwrite] = useState(false);
  const [target, setTarget] = useState('');
  const [role, setRole] = useState<string>('1次');
  const [parent, setParent] = useState('');
  const [targetCompanies, setTargetCompanies] = useState<ProjectCompanyRecord[]>([]);
  const [importing, setImporting] = useState(false);
  const [result, setResult] = useState<PackageMergeResult | null>(null);
  const [companiesSerial, setCompaniesSerial] = useState(0);

  useEffect(() => {
    if (sheetProject !== '' && !projects.some((p) => String(p.id) === sheetProject)) setSheetProject('');
    if (target !== '' && !projects.some((p) => String(p.id) === target)) {
      setTarget('');
      setParent('');
    }
  }, [projects, sheetProject, target]);

  useEffect(() => {
    if (target === '') {
      setTargetCompanies([]);
      return;
    }
    let live = true;
    getProjectCompanies(Number(target))
      .then((rows) => {
        if (live) setTargetCompanies(rows);
      })
      .catch((e: unknown) => {
        if (!live) return;
        setTargetCompanies([]);
        toast(ui`工事の会社を読み込めませんでした: ${describeError(e)}`, 'error');
      });
    return () => {
      live = false;
    };
  }, [target, companiesSerial, toast]);

  const saveSheet = async () => {
    if (sheetProject === '') return;
    setSheetBusy(true);
    try {
      const path = await saveBlankIntakeSheet({ projectId: Number(sheetProject), companyName: sheetCompany.trim(), note: sheetNote.trim() });
      if (path !== null) toast(ui`入力用シートを保存しました。下請へ渡し、記入後に返送してもらってください。`);
    } catch (e) {
      toast(ui`作成エラー: ${describeError(e)}`, 'error');
    } finally {
      setSheetBusy(false);
    }
  };

  const pick = async () => {
    setPicking(true);
    setPickError(null);
    try {
      const picked = await pickReturnFile();
      if (picked) {
        setLoaded(picked);
        setResult(null);
      }
    } catch (e) {
      setPickError(describeError(e));
    } finally {
      setPicking(false);
    }
  };

  const runImport = async () => {
    if (!loaded) return;
    setImporting(true);
    try {
      const projectId = target === '' ? undefined : Number(target);
      const r = await importSubmissionPackage(
        loaded.pkg,
        {
          updateExistingCompany: overwrite,
          overwriteChoice: OVERWRITE_CHOICE_EXCHANGE,
          ...(projectId !== undefined ? { assignToProjectId: projectId, assignRole: role, assignParentCompanyId: parent === '' ? null : Number(parent) } : {}),
        },
        { exclusive: true },
      );
      setOverwrite(false);
      setResult(r);
      setLoaded(null);
      toast(ui`取込完了: ${r.companyName}（作業員 ${r.workersAdded}名を追加）`);
      setCompaniesSerial((n) => n + 1);
      await onImported();
    } catch (e) {
      toast(ui`取り込めませんでした: ${describeError(e)}`, 'error');
    } finally {
      setImporting(false);
    }
  };

  const summary = loaded?.summary;
  const blocked = loaded ? hasUnresolvedInsuranceConflict(loaded.pkg) : false;
  const projectOptions = projects.map((p) => [String(p.id), p.project_name] as const);

  return (
    <div className="space-y-4" data-submission-role="prime">
      <div className="space-y-2 rounded-lg border border-blue-200 bg-blue-50 p-4 text-sm text-blue-950">
        <p className="font-bold">提出依頼を出した会社の返送は、「工事 → 開く → ［提出］タブ」で取り込みます</p>
        <p>
          依頼番号でその会社を見つけて取り込み、足りない項目の確認と連絡文づくりまで自動で行います。
          この画面では、依頼を出していない会社から届いたファイルを取り込みます。
        </p>
        <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => onNavigate('projects')}>
          <FolderOpen className="h-4 w-4" aria-hidden />
          工事を開く
        </button>
      </div>
      <RoleLane label="元請として：下請から受け取る" tone="green">
        <StepFlow steps={PRIME_ROLE_STEPS} tone="green" />
      </RoleLane>

      <StepSection
        id={`${uid}-a`}
        title="A. Calverond を使っていない下請に、入力用シートを配る"
        lead="依頼を出さずに、記入用の Excel だけを配る場合に使います。必要な書類を判定した依頼つきのシートは「工事 → 開く → ［提出］タブ」で作れます（こちらがおすすめです）。"
      >
        <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
          <ChoiceSelect
            id={`${uid}-sheet-project`}
            label={
              <>
                工事<span className="ml-0.5 text-red-600">*</span>
              </>
            }
            value={sheetProject}
            options={[['', '選んでください'], ...projectOptions]}
            onChange={setSheetProject}
          />
          <TextInput
            id={`${uid}-sheet-company`}
            label="宛先の会社名（任意）"
            placeholder="記入してもらう会社"
            value={sheetCompany}
            onChange={setSheetCompany}
          />
          <TextInput id={`${uid}-sheet-note`} label="連絡事項（任意）" placeholder="例: 返送期限・送り先" value={sheetNote} onChange={setSheetNote} />
        </div>
        <button type="button" {...action('primary')} disabled={sheetProject === '' || sheetBusy} onClick={() => void saveSheet()}>
          {sheetBusy ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <FileSpreadsheet className="h-4 w-4" aria-hidden />}
          入力用 Excel シートを作る
        </button>
      </StepSection>

      <StepSection
        id={`${uid}-b`}
        title="B. 受け取ったファイルを取り込む"
        lead="提出ファイル（.json）か、記入済みの入力用シート（.xlsx）を選びます。取り込みは追加だけで、登録済みのデータは消えません。"
      >
        <button type="button" {...action('secondary')} disabled={picking || importing} onClick={() => void pick()}>
          {picking ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <FolderOpen className="h-4 w-4" aria-hidden />}
          ファイルを選ぶ（.json／.xlsx）
        </button>
        <RedBox message={pickError} />

        {loaded && summary && (
          <div className="space-y-3 rounded-md border border-gray-200 bg-gray-50 p-3 text-sm text-gray-800" data-loaded-return>
            <InsuranceConflictChooser pkg={loaded.pkg} onChange={(pkg) => setLoaded({ ...loaded, pkg })} />
            <div className="space-y-1">
              <p>
                <span className="mr-2 rounded bg-white px-2 py-0.5 text-xs font-medium ring-1 ring-gray-300">
                  {loaded.source === 'intake-sheet' ? '入力用 Excel シート' : '提出ファイル'}
                </span>
                <span className="font-bold">{summary.companyName}</span>
              </p>
              <p>{returnCountsLine(summary)}</p>
              {summary.hasAssignment && <p>この工事での体制（主任技術者・工期など）が入っています</p>}
              {summary.requestId !== '' && (
                <p className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-amber-900">
                  提出依頼（依頼番号 {summary.requestId}）への返送です。その工事の［提出］タブで取り込むと、足りない項目を照合できます。{' '}
                  <button type="button" {...action('link')} onClick={() => (onOpenRequest ? onOpenRequest(summary.requestId) : onNavigate('projects'))}>
                    工事を開く
                  </button>
                </p>
              )}
              {summary.projectName !== '' && <p>提出先の工事名：{summary.projectName}</p>}
              {summary.note !== '' && <p>連絡事項：{summary.note}</p>}
              {loaded.source === 'package' && <p>作成日：{packageCreatedDate(summary.createdAt)}</p>}
            </div>
            {loaded.warnings.length > 0 && (
              <div className="rounded-md border border-yellow-300 bg-yellow-50 px-3 py-2 text-yellow-900">
                <p className="font-bold">確かめてください（{loaded.warnings.length} 件）</p>
                <ul className="mt-1 max-h-48 list-disc overflow-y-auto pl-5">
                  {loaded.warnings.map((w, i) => (
                    <li key={i}>{w}</li>
                  ))}
                </ul>
              </div>
            )}
            <label className="flex items-start gap-2">
              <input type="checkbox" className="mt-0.5 h-4 w-4 shrink-0" checked={overwrite} onChange={(e) => setOverwrite(e.target.checked)} />
              <span>{OVERWRITE_LABEL}</span>
            </label>
            <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
              <ChoiceSelect
                id={`${uid}-target`}
                label="取り込んだあと、工事に入れる（任意）"
                value={target}
                options={[['', '工事には入れない（会社・作業員に登録するだけ）'], ...projectOptions]}
                onChange={(v) => {
                  setTarget(v);
                  setParent('');
                }}
              />
              {target !== '' && (
                <>
                  <ChoiceSelect
                    id={`${uid}-role`}
                    label="施工体制上の役割"
                    value={role}
                    options={STRUCTURE_ROLES.map((r) => [r, r] as const)}
                    onChange={setRole}
                  />
                  <div>
                    <ChoiceSelect
                      id={`${uid}-parent`}
                      label="上位会社（この会社に注文した会社）"
                      value={parent}
                      options={[['', '（なし＝元請）'], ...targetCompanies.map((c) => [String(c.company_id), `${c.role}｜${c.company_name}`] as const)]}
                      onChange={setParent}
                    />
                    <HintText className="mt-1">
                      {targetCompanies.length === 0
                        ? 'この工事にはまだ会社が入っていません（取り込む会社が最初の1社になります）'
                        : '候補は、この工事に入っている会社だけです'}
                    </HintText>
                  </div>
                </>
              )}
            </div>
            {target === '' && needsProject(loaded.pkg) && <HintText>この工事での体制・持込機械を反映するには、入れる工事を選んでください。</HintText>}
            <button type="button" {...action('primary')} disabled={importing || blocked} onClick={() => void runImport()}>
              {importing && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
              この内容で取り込む
            </button>
          </div>
        )}

        {result && (
          <div role="status" className="space-y-1 rounded-md border border-green-300 bg-green-50 px-3 py-2 text-sm text-green-900" data-import-result>
            <p className="font-bold">取り込みました：{result.companyName}</p>
            {mergeResultLines(result).map((line, i) => (
              <p key={i}>{line}</p>
            ))}
          </div>
        )}
      </StepSection>
    </div>
  );
}
