// The page "設定とデータ": the own-company link, backups and restore, list
// export and CSV import, the law amounts, the local image classification, the sample data and the feedback
// report, each in a folded section.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Download, Eye, FileUp, LoaderCircle, MessageSquare, Save, Upload, X } from 'lucide-react';
import { HelpButton } from '../help/HelpButton';
import { SettingsSection, revealSection } from '../settings/SettingsSection';
import { LawAmountsPanel } from '../settings/LawAmountsPanel';
import { LocalAiSettings } from '../settings/LocalAiSettings';
import { FEEDBACK_REPORT_ADDRESS } from '../app/support_contact';
import type { DataToolsPageProps } from '../app/slots/types';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { Disclosure } from '../ui/Disclosure';
import { describeError } from '../../core/errors';
import { useBusyLabel } from '../../core/exclusive';
import { ui, type UiText, wording } from '../../core/terminology';
import { exportBackupFile, importBackupFile, restoreResultMessage } from '../../data/backup';
import type { RestoreResult } from '../../data/backup/restore';
import { importCompaniesCsv, importQualificationsCsv, importWorkersCsv, type CsvImportOptions, type CsvImportResult } from '../../data/csv/csv_import';
import { currentLawAmounts, loadLawData, onLawAmountsChange } from '../../rules/law_data';
import { loadFormSettings } from '../../output/form_settings';
import { buildListData, exportList, type CsvEncoding, type ListData, type ListFormat, type ListType } from '../../output/list_export';
import { BackupPanel } from './BackupPanel';
import { useCsvConfirm } from './CsvConfirm';
import { CsvEncodingSelect } from './CsvEncodingSelect';
import { FeedbackReport } from './FeedbackReport';
import { ListPreviewDialog } from './ListPreviewDialog';
import { SampleSection } from './SampleSection';
import { bumpRefresh, clearMessage, runOperation, setProgress, showMessage, useDataToolsState, type ImportProgress } from './data_tools_store';
import { CSV_GUIDE_LISTS, csvGuideParagraphs, importResultMessage } from './data_tools_texts';

const FORMAT_LABELS: Record<ListFormat, string> = { csv: 'CSV', xlsx: 'Excel', pdf: 'PDF' };
const LIST_CARDS: readonly { type: ListType; label: string }[] = [
  { type: 'companies', label: '会社' },
  { type: 'workers', label: '作業員' },
  { type: 'qualifications', label: '資格一覧' },
];
const MAX_DETAILS = 100;
const BACKUP_WORDS = /バックアップ|復元|控え/;

function lawWarning(): string | null {
  const s = currentLawAmounts();
  const parts = [s.loadError, s.stale ? '基準額の照合から6か月以上経過' : ''].filter((t) => t !== '');
  return parts.length > 0 ? parts.join(' ／ ') : null;
}

function Banner() {
  const { message } = useDataToolsState();
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (message) ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [message]);
  if (!message) return null;
  const colour =
    message.type === 'success'
      ? 'border-green-300 bg-green-50 text-green-900'
      : message.type === 'error'
        ? 'border-red-300 bg-red-50 text-red-900'
        : 'border-amber-300 bg-amber-50 text-amber-900';
  const shown = message.details.slice(0, MAX_DETAILS);
  const rest = message.details.length - shown.length;
  return (
    <div
      ref={ref}
      role={message.type === 'error' ? 'alert' : 'status'}
      data-testid="data-banner"
      data-message-serial={message.serial}
      className={`rounded-md border px-4 py-3 text-sm ${colour}`}
    >
      <div className="flex items-start justify-between gap-3">
        <p className="font-medium">{message.text}</p>
        {message.details.length > 0 && (
          <button type="button" {...action('secondary', 'shrink-0 px-2 py-1')} onClick={clearMessage}>
            <X className="h-4 w-4" aria-hidden />
            閉じる
          </button>
        )}
      </div>
      {shown.length > 0 && (
        <ul className="mt-2 max-h-60 list-disc space-y-0.5 overflow-y-auto pl-5">
          {shown.map((d, i) => (
            <li key={i}>{d}</li>
          ))}
          {rest > 0 && <li className="list-none">…ほか{rest}件</li>}
        </ul>
      )}
    </div>
  );
}

/** Small imports end before a count could be read; the count shows from this many rows. */
const PROGRESS_FROM_ROWS = 200;

/**
 * The rows done of a long import, right under the buttons that started it:
 * the clerk who pressed one is looking there, not at the top of the page.
 */
function ImportProgressLine({ progress }: { progress: ImportProgress }) {
  const ref = useRef<HTMLDivElement>(null);
  const shown = progress.total > PROGRESS_FROM_ROWS;
  useEffect(() => {
    if (shown) ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [shown]);
  if (!shown) return null;
  return (
    <div
      ref={ref}
      role="status"
      data-testid="import-progress"
      className="space-y-1 rounded-md border border-blue-200 bg-blue-50 px-3 py-2 text-sm text-blue-900"
    >
      <p className="flex items-center gap-2 font-medium">
        <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
        取込中（{progress.done}/{progress.total}行）
      </p>
      <progress className="h-2 w-full" max={progress.total} value={progress.done} aria-label={`${progress.button}の進み具合`} />
    </div>
  );
}

export function DataToolsPage({ onNavigate, focusSection }: DataToolsPageProps) {
  const store = useDataToolsState();
  const busyLabel = useBusyLabel();
  const busy = store.operation !== 'idle' || busyLabel !== null;
  const csv = useCsvConfirm();
  const [backupError, setBackupError] = useState<string | null>(null);
  const [attention, setAttention] = useState<string | null>(null);
  const [law, setLaw] = useState<string | null>(lawWarning);
  const [format, setFormat] = useState<ListFormat>('csv');
  const [encoding, setEncoding] = useState<CsvEncoding>('utf-8');
  const [restoreAsk, setRestoreAsk] = useState(false);
  const [preview, setPreview] = useState<{ type: ListType; label: string; data: ListData | null } | null>(null);
  const [feedbackOpen, setFeedbackOpen] = useState(false);
  const [sampleCheck, setSampleCheck] = useState(0);

  useEffect(() => onLawAmountsChange(() => setLaw(lawWarning())), []);

  useEffect(() => {
    if (!focusSection) return;
    const frame = requestAnimationFrame(() => revealSection(document.getElementById(`data-${focusSection.id}`)));
    return () => cancelAnimationFrame(frame);
  }, [focusSection]);

  const say = useCallback((text: UiText, type: 'success' | 'error' | 'warning', details: UiText[] = []) => {
    showMessage(text, type, details);
    if (type === 'error' && BACKUP_WORDS.test(text)) setBackupError(text);
  }, []);

  const afterRestore = useCallback(
    async (result: RestoreResult) => {
      const shown = restoreResultMessage(result);
      say(wording(shown.message), shown.type, shown.details.map(wording));
      if (result.success) setBackupError(null);
      bumpRefresh();
      await loadLawData().catch(() => undefined);
      await loadFormSettings().catch((e: unknown) => console.error('書類の設定を読み直せませんでした', e));
      setSampleCheck((n) => n + 1);
    },
    [say],
  );

  const saveBackup = () =>
    runOperation('backing-up', async () => {
      try {
        const path = await exportBackupFile();
        if (path !== null) {
          say(ui`バックアップを保存しました`, 'success');
          setBackupError(null);
        }
      } catch (e) {
        say(ui`バックアップエラー: ${describeError(e)}`, 'error');
      }
    });

  const restoreFromFile = async () => {
    setRestoreAsk(false);
    await runOperation('restoring', async () => {
      try {
        const result = await importBackupFile();
        if (result) await afterRestore(result);
      } catch (e) {
        say(ui`復元エラー: ${describeError(e)}`, 'error');
      }
    });
  };

  const runImport = (button: string, label: string, importer: (c: (n: string[]) => Promise<boolean>, o: CsvImportOptions) => Promise<CsvImportResult | null>) =>
    runOperation('importing', async () => {
      setProgress({ button, done: 0, total: 0 });
      try {
        const result = await importer(csv.confirmHeaders, { onProgress: (done, total) => setProgress({ button, done, total }) });
        if (result === null) return;
        const shown = importResultMessage(label, result);
        say(shown.text, shown.type, shown.details);
        bumpRefresh();
      } catch (e) {
        say(ui`CSVインポートエラー: ${describeError(e)}`, 'error');
      }
    });

  const exportOne = (type: ListType, label: string) =>
    runOperation('exporting', async () => {
      try {
        const path = await exportList(type, format, { encoding, confirmLoss: csv.confirmLoss });
        if (path !== null) say(ui`${label}を ${FORMAT_LABELS[format]} で出力しました（${path}）`, 'success');
        return path;
      } catch (e) {
        say(ui`出力エラー: ${describeError(e)}`, 'error');
        return null;
      }
    });

  const openPreview = async (type: ListType, label: string) => {
    setPreview({ type, label, data: null });
    try {
      const data = await buildListData(type);
      setPreview((p) => (p && p.type === type ? { ...p, data } : p));
    } catch (e) {
      setPreview(null);
      say(ui`プレビュー読み込みエラー: ${describeError(e)}`, 'error');
    }
  };

  const exportFromPreview = async () => {
    if (!preview) return;
    const path = await exportOne(preview.type, preview.label);
    if (path) setPreview(null);
  };

  const backupWarning = [backupError, attention].filter((t): t is string => !!t).join(' ／ ') || undefined;

  return (
    <div className="mx-auto max-w-5xl space-y-4">
      <div className="flex flex-wrap items-center gap-3">
        <h1 className="text-xl font-bold text-gray-900">設定とデータ</h1>
        <HelpButton topic="data-tools" />
      </div>
      <p className="text-sm text-gray-600">自社情報、控えの保存、データの入出力など、区分名を押して開きます。</p>
      <Banner />

      <SettingsSection id="data-own-profile" name="自社情報" description="商号・許可・保険・担当者の確認と編集">
        <h3 className="font-bold text-gray-900">自社情報</h3>
        <p className="mt-1 text-sm text-gray-700">自社の商号・許可・保険・担当者などを確認・編集します。</p>
        <button type="button" {...action('link', 'mt-2')} onClick={() => onNavigate('own-profile')}>
          自社情報を開く
        </button>
      </SettingsSection>

      <SettingsSection id="data-backup" name="バックアップと復元" description="手動保存・毎日の控え・過去の状態への復元" warning={backupWarning}>
        <div className="space-y-4">
          <div className="space-y-3 rounded-md border border-gray-200 p-4">
            <h3 className="font-bold text-gray-900">バックアップ / 復元</h3>
            <p className="text-sm text-gray-700">
              全部のデータを1つのファイル（JSON）に保存・復元します。PCの買い替えや、定期的な保存に使います。
              復元すると、いまのデータはバックアップの内容に入れ替わります（古い版のバックアップに入っていない表は、今のまま残します）。
              受け取ったPDFや写真などのファイル本体と、作った書類のファイルは入りません。買い替えのときは、保存先のフォルダごと移してください。
            </p>
            <div className="flex flex-wrap gap-2">
              <button type="button" {...action('primary')} disabled={busy} onClick={() => void saveBackup()}>
                {store.operation === 'backing-up' ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <Save className="h-4 w-4" aria-hidden />}
                バックアップ保存
              </button>
              <button type="button" {...action('danger')} disabled={busy} onClick={() => setRestoreAsk(true)}>
                {store.operation === 'restoring' ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <FileUp className="h-4 w-4" aria-hidden />}
                バックアップから復元
              </button>
            </div>
          </div>
          <BackupPanel
            refreshKey={store.refresh}
            disabled={busy}
            onRestored={(r) => void afterRestore(r)}
            onError={(m) => say(m, 'error')}
            onAttention={setAttention}
          />
        </div>
      </SettingsSection>

      <SettingsSection id="data-export" name="データの入出力（CSV、Excel）" description="会社・作業員・資格の一覧出力とCSV取込">
        <div className="space-y-4">
          <div className="space-y-3 rounded-md border border-gray-200 p-4">
            <h3 className="font-bold text-gray-900">データ出力</h3>
            <p className="text-sm text-gray-700">
              会社・作業員・資格の一覧を出力します。<strong>形式を選んでから</strong>ボタンを押してください （CSV・Excel は表計算や取込用、PDF
              は印刷用。列の多い一覧は Excel がおすすめです）。
            </p>
            <div className="flex flex-wrap items-center gap-4">
              <fieldset className="flex items-center gap-3 text-sm">
                <legend className="sr-only">形式</legend>
                <span className="text-gray-700">形式:</span>
                {(Object.keys(FORMAT_LABELS) as ListFormat[]).map((f) => (
                  <label key={f} className="inline-flex items-center gap-1">
                    <input type="radio" name="list-format" value={f} checked={format === f} onChange={() => setFormat(f)} disabled={busy} />
                    {FORMAT_LABELS[f]}
                  </label>
                ))}
              </fieldset>
              {format === 'csv' && <CsvEncodingSelect id="master-csv-encoding" value={encoding} onChange={setEncoding} disabled={busy} />}
            </div>
            <div className="grid gap-3 sm:grid-cols-3">
              {LIST_CARDS.map(({ type, label }) => (
                <div key={type} className="space-y-2 rounded-md border border-gray-200 bg-gray-50 px-3 py-2">
                  <p className="font-medium whitespace-nowrap text-gray-900">{label}</p>
                  <div className="flex flex-wrap gap-1.5">
                    <button
                      type="button"
                      {...action('secondary', 'px-2 py-1 whitespace-nowrap')}
                      title="出力前に中身を確認"
                      onClick={() => void openPreview(type, label)}
                    >
                      <Eye className="h-4 w-4" aria-hidden />
                      プレビュー
                    </button>
                    <button type="button" {...action('primary', 'px-3 py-1 whitespace-nowrap')} disabled={busy} onClick={() => void exportOne(type, label)}>
                      <Download className="h-4 w-4" aria-hidden />
                      出力
                    </button>
                  </div>
                </div>
              ))}
            </div>
          </div>

          <div id="data-csv" className="scroll-mt-4 space-y-3 rounded-md border border-gray-200 p-4">
            <h3 className="font-bold text-gray-900">CSVインポート</h3>
            <p className="text-sm text-gray-700">
              CSVファイルからまとめて取り込みます。同じデータが既にあるものは自動で飛ばします。
              <br />
              1行目を見出しにします。列順は変更できます。別名で読んだ列・無視する列は取込前に確認します（下の「CSV形式ガイド」を参照）。
            </p>
            <div className="flex flex-wrap gap-2">
              {(
                [
                  ['会社取込', '会社', importCompaniesCsv],
                  ['作業員取込', '作業員', importWorkersCsv],
                  ['資格一覧取込', '資格', importQualificationsCsv],
                ] as const
              ).map(([button, label, importer]) => (
                <button key={button} type="button" {...action('secondary')} disabled={busy} onClick={() => void runImport(button, label, importer)}>
                  {store.progress?.button === button ? (
                    <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
                  ) : (
                    <Upload className="h-4 w-4" aria-hidden />
                  )}
                  {button}
                </button>
              ))}
            </div>
            {store.progress && <ImportProgressLine progress={store.progress} />}
            <Disclosure label="CSV形式ガイド">
              <div className="space-y-2 text-sm text-gray-700">
                {csvGuideParagraphs().map((p, i) => (
                  <p key={i}>{p}</p>
                ))}
                {CSV_GUIDE_LISTS.map(({ label, headers }) => (
                  <p key={label}>
                    <span className="font-medium">
                      {label}（{headers.length}列）:
                    </span>{' '}
                    {headers.map((h, i) => `${i + 1}. ${h}`).join('　')}
                  </p>
                ))}
              </div>
            </Disclosure>
          </div>
        </div>
      </SettingsSection>

      <SettingsSection id="data-law" name="法令の基準額" description="判定に使う金額と更新ファイルの確認" warning={law ?? undefined}>
        <LawAmountsPanel />
      </SettingsSection>

      <SettingsSection id="data-ocr" name="画像判定" description="OCRとローカルの画像判定の設定">
        <LocalAiSettings />
      </SettingsSection>

      <SettingsSection id="data-sample" name="見本データ" description="架空の会社・作業員・工事で試す">
        <SampleSection busy={busy} checkKey={sampleCheck} />
      </SettingsSection>

      <SettingsSection id="data-feedback" name="フィードバック" description="件数と提出結果のレポートを作成">
        <div className="space-y-3 text-sm text-gray-700">
          <h3 className="font-bold text-gray-900">フィードバック（使ってみた感想・不具合のご報告）</h3>
          <p>
            書類の出力件数と、出力履歴に記録した提出結果（受理/差戻し）だけをまとめたレポートを作成します。
            何も記入していなくても、そのまま送っていただくだけで開発の参考になります。
          </p>
          <p>
            送付先: <span className="font-mono font-medium">{FEEDBACK_REPORT_ADDRESS}</span>
          </p>
          <p className="rounded-md border border-amber-200 bg-amber-50 px-3 py-2 text-amber-900">
            レポートに個人情報（氏名・住所・会社名・工事名など）は含まれません。
            作成時にプレビューで内容を確認できます。※バックアップJSONは個人情報を含むため送付しないでください。
          </p>
          <button type="button" {...action('primary')} onClick={() => setFeedbackOpen(true)}>
            <MessageSquare className="h-4 w-4" aria-hidden />
            フィードバックレポートを作成
          </button>
        </div>
      </SettingsSection>

      <ConfirmDialog
        open={restoreAsk}
        title="バックアップから復元"
        message={wording(
          [
            '現在のデータをバックアップファイルの内容で上書きします（古い版のバックアップに入っていない表は、今のまま残します）。',
            '',
            '上書きする直前の状態は自動バックアップに残ります（下の［バックアップと復元］から戻せます）。続行しますか？',
          ].join('\n'),
        )}
        confirmLabel="復元する"
        onConfirm={() => void restoreFromFile()}
        onCancel={() => setRestoreAsk(false)}
      />
      <ListPreviewDialog
        open={preview !== null}
        title={preview?.data?.title ?? preview?.label ?? ''}
        headers={preview?.data?.headers ?? []}
        rows={preview?.data?.rows ?? []}
        loading={preview !== null && preview.data === null}
        onClose={() => setPreview(null)}
        onExport={() => void exportFromPreview()}
        exporting={store.operation === 'exporting'}
        exportLabel={`この内容で${FORMAT_LABELS[format]}に出力`}
      />
      {feedbackOpen && <FeedbackReport onClose={() => setFeedbackOpen(false)} />}
      {csv.dialog}
    </div>
  );
}
