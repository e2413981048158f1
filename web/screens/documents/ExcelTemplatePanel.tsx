// Filling prime contractors' own spreadsheet forms with this project's data:
// a picked workbook or a registered template is merged and saved under a new
// name. Templates are shared by all projects.
import { LoaderCircle } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { describeError } from '../../core/errors';
import { defaultSavePath } from '../../core/file_names';
import { withBackupFirst } from '../../data/backup/backup';
import { todayIso } from '../../data/dates';
import { getProjectCompanies, getProjectWorkers } from '../../data/db_projects';
import { addDocumentRecord, createExcelTemplate, deleteExcelTemplate, getExcelTemplateData, getExcelTemplates } from '../../data/db_requests';
import type { ProjectRecord } from '../../data/records';
import { bytesToBase64 } from '../../exchange/form_cells';
import { open as openDialog, save as saveDialog } from '../../host/dialog';
import { readFile, stat, writeFile } from '../../host/fs';
import {
  EXCEL_TEMPLATE_PLACEHOLDERS,
  droppedDrawingsText,
  templateRows,
  templateValues,
  type MergeProgress,
  type RowLists,
} from '../../output/excel_template_merge';
import {
  MAX_MERGE_BYTES,
  MAX_TEMPLATE_BYTES,
  MERGE_FILE_TOO_LARGE_TEXT,
  TEMPLATE_BODY_MISSING_TEXT,
  TEMPLATE_TOO_LARGE_TEXT,
  WORKBOOK_ADVICE,
  decodeTemplateData,
  fileNameOf,
  mergeReport,
  templateBaseName,
} from '../../output/excel_templates';
import { mergeOffPage, mergeProgressText } from '../../output/template_merge_off_page';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { LoadErrorPanel } from '../ui/LoadErrorPanel';
import { useToast } from '../ui/Toast';
import { ui, type UiText, wording } from '../../core/terminology';

interface TemplateSummary {
  id: number;
  name: string;
  filename: string;
  created_at: string;
}

const XLSX_FILTER = { name: 'Excel', extensions: ['xlsx'] };

/** Reads a picked workbook after checking its size on disk, so a huge file is never read into the page. */
async function readPicked(path: string, limit: number, tooLarge: string): Promise<Uint8Array> {
  const info = await stat(path);
  if (!info.isFile) throw new Error('ファイルを選んでください。');
  if (info.size > limit) throw new Error(tooLarge);
  return await readFile(path);
}

/** Where a running merge is, under the buttons that started it. */
function MergeProgressLine({ progress }: { progress: MergeProgress }) {
  return (
    <div role="status" data-excel-merge-progress="" className="space-y-1 rounded-md border border-blue-200 bg-blue-50 px-3 py-2 text-sm text-blue-900">
      <p className="flex items-center gap-2 font-medium">
        <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
        {mergeProgressText(progress)}
      </p>
      {progress.stage === 'rows' && progress.total > 0 && (
        <progress className="h-2 w-full" max={progress.total} value={progress.done} aria-label="繰り返し行の進み具合" />
      )}
    </div>
  );
}

export function ExcelTemplatePanel({ project, onSaved }: { project: ProjectRecord; onSaved: () => void }) {
  const { toast } = useToast();
  const [templates, setTemplates] = useState<TemplateSummary[]>([]);
  const [loadError, setLoadError] = useState<UiText | null>(null);
  const [help, setHelp] = useState(false);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<MergeProgress | null>(null);
  const busyRef = useRef(false);
  const [deleting, setDeleting] = useState<TemplateSummary | null>(null);

  const load = useCallback(async () => {
    try {
      setTemplates(await getExcelTemplates());
      setLoadError(null);
    } catch (e) {
      console.error('登録済みテンプレートの読込に失敗しました', e);
      setLoadError(describeError(e));
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const exclusive = async (fn: () => Promise<void>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await fn();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  /** The merge, run away from the page's thread, its progress shown until it ends. */
  const merge = async (bytes: Uint8Array, values: Readonly<Record<string, string>>, rows: RowLists | null) => {
    try {
      return await mergeOffPage({ bytes, values, rows }, setProgress);
    } finally {
      setProgress(null);
    }
  };

  /** Merges the workbook with this project's data and saves the copy; true when a file was written. */
  const mergeAndSave = async (bytes: Uint8Array, baseName: string) => {
    const [companies, workers] = await Promise.all([getProjectCompanies(project.id), getProjectWorkers(project.id)]);
    const result = await merge(bytes, templateValues(project, companies, workers, todayIso()), templateRows(companies, workers));
    const path = await saveDialog({ filters: [XLSX_FILTER], defaultPath: await defaultSavePath(`${project.project_name}_${baseName}.xlsx`) });
    if (!path) return;
    await writeFile(path, result.bytes);
    await addDocumentRecord(project.id, 'excel_template', path);
    onSaved();
    const report = mergeReport(result.filled, result.unknownKeys);
    toast(report.message, report.kind);
    if (result.droppedDrawings > 0) toast(droppedDrawingsText(result.droppedDrawings), 'warning');
  };

  const pickAndMerge = () =>
    exclusive(async () => {
      try {
        const picked = await openDialog({ filters: [XLSX_FILTER] });
        if (typeof picked !== 'string') return;
        const bytes = await readPicked(picked, MAX_MERGE_BYTES, MERGE_FILE_TOO_LARGE_TEXT);
        await mergeAndSave(bytes, templateBaseName(picked));
      } catch (e) {
        toast(ui`Excel差込に失敗しました: ${describeError(e)}${WORKBOOK_ADVICE}`, 'error');
      }
    });

  const register = () =>
    exclusive(async () => {
      try {
        const picked = await openDialog({ filters: [XLSX_FILTER] });
        if (typeof picked !== 'string') return;
        const bytes = await readPicked(picked, MAX_TEMPLATE_BYTES, TEMPLATE_TOO_LARGE_TEXT);
        // Checked like any merge, so a file that could never be merged is not stored.
        await merge(bytes, {}, null);
        const name = templateBaseName(picked);
        await createExcelTemplate(name, fileNameOf(picked), bytesToBase64(bytes));
        await load();
        toast(ui`テンプレート「${name}」を登録しました。次回から「差込」だけで使えます`, 'success');
      } catch (e) {
        toast(ui`テンプレートの登録に失敗しました: ${describeError(e)}${WORKBOOK_ADVICE}`, 'error');
      }
    });

  const mergeRegistered = (t: TemplateSummary) =>
    exclusive(async () => {
      try {
        const bytes = decodeTemplateData(await getExcelTemplateData(t.id));
        if (!bytes) {
          toast(wording(TEMPLATE_BODY_MISSING_TEXT), 'error');
          return;
        }
        await mergeAndSave(bytes, t.name || 'テンプレート');
      } catch (e) {
        toast(ui`テンプレートからの差込に失敗しました: ${describeError(e)}`, 'error');
      }
    });

  const confirmDelete = async () => {
    const t = deleting;
    if (!t) return;
    await exclusive(async () => {
      try {
        await withBackupFirst('delete-master-record', () => deleteExcelTemplate(t.id));
        await load();
        toast(ui`テンプレートを削除しました`, 'success');
      } catch (e) {
        toast(ui`テンプレートの削除に失敗しました: ${describeError(e)}`, 'error');
      } finally {
        setDeleting(null);
      }
    });
  };

  return (
    <section aria-labelledby="excel-template-title" className="space-y-3 rounded-lg border border-gray-200 bg-white p-4 shadow-sm" data-excel-template-panel="">
      <h3 id="excel-template-title" className="text-base font-semibold">
        Excelテンプレートへの差込（ゼネコン様式）
      </h3>
      <p className="text-sm text-gray-700">
        テンプレートに <code className="rounded bg-gray-100 px-1">{'{{工事名}}'}</code>{' '}
        等を入れて取り込むと、この工事のデータで自動差込して保存します（書式は保持・未対応キーは残します）。
      </p>
      <div className="flex flex-wrap gap-2">
        <button type="button" {...action('primary')} onClick={() => void pickAndMerge()} disabled={busy}>
          Excelを選んで差込
        </button>
        <button type="button" {...action('secondary')} onClick={() => void register()} disabled={busy} title="様式を保存して次回から差込に使う">
          テンプレートを登録
        </button>
      </div>
      {progress !== null && <MergeProgressLine progress={progress} />}
      <button type="button" {...action('link')} aria-expanded={help} onClick={() => setHelp((h) => !h)}>
        {' 使い方・プレースホルダ一覧 '}
        {help ? '▲' : '▼'}
      </button>
      {help && (
        <div className="space-y-3 rounded-md border border-gray-200 bg-gray-50 p-3 text-sm" data-excel-template-help="">
          <ol className="list-decimal space-y-1 pl-5">
            <li>
              ゼネコンのExcel様式のセルに <code>{'{{工事名}}'}</code> 等を記入
            </li>
            <li>「Excelを選んで差込」でそのファイルを選択（毎回使うなら「テンプレートを登録」）</li>
            <li>この工事のデータを入れた別名Excelが保存されます（書式はそのまま）</li>
          </ol>
          <div>
            <h4 className="font-medium">基本（1か所ずつ差込）</h4>
            <p className="flex flex-wrap gap-1">
              {EXCEL_TEMPLATE_PLACEHOLDERS.single.map((k) => (
                <code key={k} className="rounded bg-white px-1">{`{{${k}}}`}</code>
              ))}
            </p>
            <p className="text-xs text-gray-600">（N=1,2,… の番号）</p>
          </div>
          <div>
            <h4 className="font-medium">繰り返し行（その行を人数/社数ぶん自動で増やす）</h4>
            <p className="flex flex-wrap gap-1">
              {EXCEL_TEMPLATE_PLACEHOLDERS.rows.map((k) => (
                <code key={k} className="rounded bg-white px-1">{`{{${k}}}`}</code>
              ))}
            </p>
          </div>
          <div className="grid gap-2 sm:grid-cols-2">
            <div>
              <p className="text-xs font-medium text-gray-700">テンプレート（1行だけ）</p>
              <pre className="rounded bg-white p-2 text-xs">{'{{作業員.番号}}｜{{作業員.氏名}}｜{{作業員.職種}}'}</pre>
            </div>
            <div>
              <p className="text-xs font-medium text-gray-700">出力（人数ぶんに自動展開）</p>
              <pre className="rounded bg-white p-2 text-xs">{'1｜見本 太郎｜鳶工\n2｜試作 健一｜土工\n…'}</pre>
            </div>
          </div>
        </div>
      )}
      {loadError !== null ? (
        <LoadErrorPanel level={3} title="登録済みテンプレート" message={loadError} onRetry={() => void load()} />
      ) : (
        templates.length > 0 && (
          <div className="space-y-1">
            <h4 className="text-sm font-medium">登録済みテンプレート（{templates.length}件）</h4>
            <ul className="divide-y rounded-md border border-gray-200">
              {templates.map((t) => (
                <li key={t.id} className="flex flex-wrap items-center gap-2 px-3 py-2 text-sm" data-template-id={t.id}>
                  <span className="min-w-0 flex-1 truncate font-medium">{t.name}</span>
                  <span className="text-xs text-gray-500">{String(t.created_at ?? '').slice(0, 10)}</span>
                  <button
                    type="button"
                    {...action('secondary', 'px-3 py-1')}
                    onClick={() => void mergeRegistered(t)}
                    disabled={busy}
                    title="この工事のデータで差込して保存"
                  >
                    差込
                  </button>
                  <button
                    type="button"
                    {...action('danger', 'px-3 py-1')}
                    onClick={() => setDeleting(t)}
                    disabled={busy}
                    title="テンプレートを削除"
                    aria-label={`テンプレート「${t.name}」を削除`}
                  >
                    削除
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )
      )}
      <ConfirmDialog
        open={deleting !== null}
        title="テンプレートを削除"
        message={ui`テンプレート「${deleting?.name ?? ''}」を削除しますか？\n\n全工事共通のテンプレートです。削除すると他の工事でも使えなくなります。`}
        confirmLabel="削除"
        variant="danger"
        onConfirm={confirmDelete}
        onCancel={() => setDeleting(null)}
      />
    </section>
  );
}
