// The keeping tab (保管): how the ledger is held on site, the project folder,
// the bound PDF bundles and the retention periods that run from handover.
import { useCallback, useEffect, useRef, useState } from 'react';
import { describeError } from '../../core/errors';
import { normalizeDate, todayIso } from '../../data/dates';
import { updateProjectKeeping } from '../../data/db_projects';
import { chooseProjectFolder } from '../../data/project_folders';
import {
  getProjectKeeping,
  KEEPING_METHOD_LABELS,
  keepingMethodOf,
  retentionDates,
  type KeepingMethod,
  type ProjectKeepingRow,
} from '../../data/project_keeping';
import type { ProjectRecord } from '../../data/records';
import { action } from '../ui/buttons';
import { Disclosure } from '../ui/Disclosure';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import type { ProjectPanelProps } from '../app/slots/project_panel_types';
import { keepingWorkflow, unboundCount, type KeepingWorkflow, type KeepingWorkflowData, type UnboundFiles } from './keeping_workflow_link';
import { SitePhotosPicker } from './SitePhotosPicker';
import { SelectBox } from '../ui/SelectBox';
import { ui, type UiText, wording } from '../../core/terminology';

export const KEEPING_LOADING_TEXT = '保管の情報を読み込み中…';
export const KEEPING_LOAD_FAILED_TEXT = '保管の情報を読み込めませんでした。';
const NO_FOLDER_TEXT = 'まだ決めていません（最初にファイルを受け取るときに選びます）';
const ASK_HANDOVER_TEXT = '引渡し日を入れると期限を出します';

const METHOD_NOTES: Readonly<Record<KeepingMethod, string>> = {
  paper: '下の「綴り」を印刷して現場の事務所に置きます。受け取った写しの原本・ファイルは工事フォルダにも残ります。',
  data: '工事フォルダと綴り（PDF）を現場のパソコン・タブレットで開けるようにしておき、求められたらその場で表示・印刷します。',
};

export const BUNDLE_CONTENTS_POINTS: readonly string[] = [
  '施工体制台帳一式: 台帳（本体）→ 元請の添付書類（発注者との契約書・技術者の資格と雇用の証明）→ 下請ごとに、施工の分担関係の順（1次 → その下の2次…）で、下請契約書・再下請負通知書と再下請契約書の写し・主任技術者の証明（建設業法施行規則第14条の5第2項）。',
  '会社別の提出書類一式: その会社の明細の順（書類の種類ごと）に、受け取ったファイルを綴じます。',
  '目次には、まだ受け取っていない書類も「未提出」と載ります（綴りを見れば欠けが分かります）。',
  'PDF と写真（JPEG・PNG）を綴じます。HEIC・TIFF などは綴じられないため、表紙に一覧を出します（ファイルは工事フォルダにあります）。',
];

/** "。綴じられなかったファイル {n}件（表紙に一覧）" when files were left out, else "". */
export function unboundTail(unbound: UnboundFiles): UiText {
  const n = unboundCount(unbound);
  return n > 0 ? ui`。綴じられなかったファイル ${n}件（表紙に一覧）` : ui``;
}

/** The text typed as the handover date, as it is stored: a readable date as "YYYY-MM-DD", other text as typed. */
export function storedHandoverDate(typed: string): string {
  const trimmed = typed.trim();
  if (trimmed === '') return '';
  return normalizeDate(trimmed) ?? trimmed;
}

export interface KeepingData {
  row: ProjectKeepingRow;
  workflow: KeepingWorkflowData | null;
}

export interface KeepingTabProps {
  project: ProjectRecord;
  reqs: KeepingData;
  active: boolean;
  refreshKey: number;
  /** Everything off while the last load failed. */
  disabled: boolean;
  /** Reload and page refresh after a change. */
  onChanged: () => Promise<void>;
}

const sectionClass = 'space-y-2 rounded-lg border border-gray-200 bg-white p-4';
const headingClass = 'text-sm font-bold text-gray-900';

export function KeepingTab({ project, reqs, active, refreshKey, disabled, onChanged }: KeepingTabProps) {
  const { toast } = useToast();
  const link: KeepingWorkflow | null = keepingWorkflow();
  const { row, workflow } = reqs;
  const [includePhotos, setIncludePhotos] = useState(false);
  const [running, setRunning] = useState(false);
  const [companyKey, setCompanyKey] = useState('');
  const [handover, setHandover] = useState(row.handover_date);
  const method = keepingMethodOf(row.keeping_method);
  const newHousing = Number(row.new_housing) === 1;

  useEffect(() => setHandover(row.handover_date), [row.handover_date]);

  const save = async (patch: Parameters<typeof updateProjectKeeping>[1]) => {
    try {
      await updateProjectKeeping(project.id, patch);
    } catch (e) {
      toast(ui`保存できませんでした: ${describeError(e)}`, 'error');
      return;
    }
    await onChanged();
  };

  /** Runs one folder or bundle action at a time; a cancelled dialog says nothing. */
  const runOne = async (work: () => Promise<{ text: UiText; kind: 'success' | 'warning' } | null>) => {
    if (running) return;
    setRunning(true);
    try {
      const outcome = await work();
      if (outcome) toast(outcome.text, outcome.kind);
    } catch (e) {
      toast(ui`作れませんでした: ${describeError(e)}`, 'error');
      return;
    } finally {
      setRunning(false);
    }
    await onChanged();
  };

  const pickFolder = () =>
    runOne(async () => {
      const folder = row.doc_folder ? await chooseProjectFolder(row.project_name, row.doc_folder) : link ? await link.ensureProjectFolder(project) : null;
      if (!folder) return null;
      await updateProjectKeeping(project.id, { doc_folder: folder });
      return { text: ui`工事フォルダ: ${folder}`, kind: 'success' };
    });

  const bundleOutcome = (lead: string, open: number, unbound: UnboundFiles, where: string) => ({
    text: ui`${wording(lead)}（未提出・不備 ${open}件${unboundTail(unbound)}）: ${where}`,
    kind: unboundCount(unbound) > 0 ? ('warning' as const) : ('success' as const),
  });

  const ledgerBundle = () =>
    runOne(async () => {
      if (!link || !workflow) return null;
      const saved = await link.buildLedgerBundlePdf(workflow, todayIso(), includePhotos);
      return saved ? bundleOutcome('施工体制台帳一式を保存しました', saved.result.open, saved.result.unbound, saved.path) : null;
    });

  const companyBundle = () =>
    runOne(async () => {
      const choice = workflow?.companyChoices.find((c) => c.key === companyKey);
      if (!link || !choice) return null;
      const saved = await link.buildCompanyBundlePdf(project, choice);
      return saved ? bundleOutcome('提出書類一式を保存しました', saved.result.open, saved.result.unbound, saved.path) : null;
    });

  const allBundles = () =>
    runOne(async () => {
      if (!link || !workflow) return null;
      const saved = await link.buildAllCompanyBundles(workflow);
      if (!saved) return null;
      return {
        text: ui`${saved.count}社の提出書類一式を保存しました（未提出・不備 合計 ${saved.open}件${unboundTail(saved.unbound)}）: ${saved.folder}`,
        kind: unboundCount(saved.unbound) > 0 ? 'warning' : 'success',
      };
    });

  const saveHandover = () => {
    const stored = storedHandoverDate(handover);
    if (stored === row.handover_date) return;
    setHandover(stored);
    void save({ handover_date: stored });
  };

  const retention = retentionDates(row.handover_date, newHousing);
  const off = disabled || running;
  const bundlesOff = off || !link || !workflow;
  const choices = workflow?.companyChoices ?? [];

  return (
    <div className="space-y-4" data-keeping-tab>
      <SitePhotosPicker
        projectId={project.id}
        include={includePhotos}
        onChange={setIncludePhotos}
        active={active}
        refreshKey={refreshKey}
        disabled={disabled}
      />

      <section className={sectionClass} aria-labelledby="keeping-method">
        <h3 id="keeping-method" className={headingClass}>
          保管の方法（紙か、データか）
        </h3>
        {(Object.keys(KEEPING_METHOD_LABELS) as KeepingMethod[]).map((m) => (
          <div key={m}>
            <label className="flex items-start gap-2 text-sm font-medium text-gray-800">
              <input
                type="radio"
                name={`keeping-method-${project.id}`}
                className="mt-1"
                checked={method === m}
                disabled={disabled}
                onChange={() => void save({ keeping_method: m })}
              />
              {KEEPING_METHOD_LABELS[m]}
            </label>
            <p className="ml-6 text-xs text-gray-500">{METHOD_NOTES[m]}</p>
          </div>
        ))}
        <HintText>
          どちらでも法令上は問題ありません。台帳の記載事項も添付書類（スキャン・写真でも可）も、現場で端末に表示し、必要なときに印刷できればデータで備え置けます（建設業法施行規則第14条の2第3項・第4項）。
        </HintText>
      </section>

      <section className={sectionClass} aria-labelledby="keeping-folder">
        <h3 id="keeping-folder" className={headingClass}>
          工事フォルダ（受け取った書類の置き場所）
        </h3>
        <div className="flex flex-wrap items-center gap-3">
          <span className="min-w-0 flex-1 break-all text-sm text-gray-800" data-doc-folder>
            {row.doc_folder || NO_FOLDER_TEXT}
          </span>
          <button type="button" {...action('secondary')} disabled={off || (!row.doc_folder && !link)} onClick={() => void pickFolder()}>
            {row.doc_folder ? '選び直す' : 'いま選ぶ'}
          </button>
        </div>
        <HintText>会社ごと・書類の種類ごとのフォルダに「誰の_何の書類」という名前で整理して置きます（元のファイルは動かしません）。</HintText>
      </section>

      <section className={sectionClass} aria-labelledby="keeping-bundles">
        <h3 id="keeping-bundles" className={headingClass}>
          綴り（表紙・目次つきの1つの PDF）
        </h3>
        <div className="flex flex-wrap items-center gap-3">
          <button type="button" {...action('primary')} disabled={bundlesOff || !workflow?.hasCompanies} onClick={() => void ledgerBundle()}>
            施工体制台帳一式（台帳＋添付書類）
          </button>
          {workflow && !workflow.ledgerDuty && (
            <span className="text-xs text-gray-600">この工事は台帳の作成義務はありませんが、体制の記録として作れます。</span>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-3">
          <label className="flex items-center gap-2 text-sm text-gray-800">
            綴りを作る会社
            <SelectBox
              className="rounded-md border border-gray-300 px-2 py-1 text-sm"
              value={companyKey}
              disabled={bundlesOff}
              onChange={(e) => setCompanyKey(e.target.value)}
            >
              <option value="">会社を選ぶ（受領・提出の記録がある会社）</option>
              {choices.map((c) => (
                <option key={c.key} value={c.key}>
                  {c.name}
                </option>
              ))}
            </SelectBox>
          </label>
          <button type="button" {...action('secondary')} disabled={bundlesOff || companyKey === ''} onClick={() => void companyBundle()}>
            この会社の提出書類一式
          </button>
        </div>
        <button type="button" {...action('secondary')} disabled={bundlesOff || choices.length === 0} onClick={() => void allBundles()}>
          全社の一式を工事フォルダへまとめて出す
        </button>
        <Disclosure label="綴りに入るもの・並び順">
          <ul className="list-disc space-y-1 pl-5">
            {BUNDLE_CONTENTS_POINTS.map((p) => (
              <li key={p}>{p}</li>
            ))}
          </ul>
        </Disclosure>
      </section>

      <section className={sectionClass} aria-labelledby="keeping-retention">
        <h3 id="keeping-retention" className={headingClass}>
          竣工後の保存
        </h3>
        <div className="flex flex-wrap items-center gap-4">
          <label className="flex items-center gap-2 text-sm text-gray-800">
            目的物の引渡し日
            <input
              type="text"
              className="w-40 rounded-md border border-gray-300 px-2 py-1 text-sm"
              placeholder="例: 2027-03-31"
              value={handover}
              disabled={disabled}
              onChange={(e) => setHandover(e.target.value)}
              onBlur={saveHandover}
            />
          </label>
          <label className="flex items-center gap-2 text-sm text-gray-800">
            <input type="checkbox" checked={newHousing} disabled={disabled} onChange={(e) => void save({ new_housing: e.target.checked ? 1 : 0 })} />
            発注者（宅地建物取引業者を除く）と結んだ住宅の新築工事（帳簿の保存が10年）
          </label>
        </div>
        <ul className="space-y-1 text-sm text-gray-800" data-retention>
          <li>・施工体制台帳（添付書類を含む）の備え置きと施工体系図の掲示：目的物の引渡しまで（建設業法施行規則第14条の7）</li>
          <li>
            ・帳簿に添付する台帳の一部（技術者・下請負人・工事内容と工期・下請の主任技術者）：
            <strong>{retention ? `${retention.ledgerPart} まで` : ASK_HANDOVER_TEXT}</strong>（引渡しから{newHousing ? 10 : 5}
            年。同第26条第2項第3号・第28条第1項）
          </li>
          <li>
            ・施工体系図（営業に関する図書）：<strong>{retention ? `${retention.diagram} まで` : ASK_HANDOVER_TEXT}</strong>
            （引渡しから10年。同第26条第5項・第28条第2項）
          </li>
        </ul>
        <HintText>竣工したら「施工体制台帳一式」を作り、施工体系図（「書類」から出力）と一緒に、上の期限まで保存してください。</HintText>
      </section>
    </div>
  );
}

/** The keeping tab of the project page: loads while active, drops results that arrive after leaving. */
export function ProjectKeepingTab({ project, active, refreshKey, onChanged }: ProjectPanelProps) {
  const [data, setData] = useState<KeepingData | null>(null);
  const [failed, setFailed] = useState(false);
  const [retry, setRetry] = useState(0);
  const seq = useRef(0);

  const load = useCallback(async () => {
    const mine = ++seq.current;
    try {
      const row = await getProjectKeeping(project.id);
      if (!row) throw new Error('工事が見つかりません');
      const link = keepingWorkflow();
      const workflow = link ? await link.load(project) : null;
      if (mine !== seq.current) return;
      setData({ row, workflow });
      setFailed(false);
    } catch (e) {
      if (mine !== seq.current) return;
      console.error('保管の情報の読み込みに失敗:', e);
      setFailed(true);
    }
  }, [project]);

  useEffect(() => {
    if (!active) return;
    void load();
    return () => {
      seq.current += 1;
    };
  }, [active, load, refreshKey, retry]);

  const changed = useCallback(async () => {
    await load();
    await onChanged();
  }, [load, onChanged]);

  return (
    <div className="space-y-3" data-project-keeping>
      {failed && (
        <div role="alert" className="flex flex-wrap items-center gap-3 rounded-lg border border-red-300 bg-red-50 p-3 text-sm text-red-900">
          <span>{KEEPING_LOAD_FAILED_TEXT}</span>
          <button type="button" {...action('secondary')} onClick={() => setRetry((n) => n + 1)}>
            読み直す
          </button>
        </div>
      )}
      {data === null ? (
        !failed && <p className="text-sm text-gray-500">{KEEPING_LOADING_TEXT}</p>
      ) : (
        <KeepingTab project={project} reqs={data} active={active} refreshKey={refreshKey} disabled={failed} onChanged={changed} />
      )}
    </div>
  );
}
