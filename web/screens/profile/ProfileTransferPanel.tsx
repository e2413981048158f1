// Export and import of the saved profile as an .obprofile archive.
import { useState } from 'react';
import { open as openDialog, save as saveDialog } from '../../host/dialog';
import { fsClientFor, writeFile } from '../../host/fs';
import { todayIso } from '../../data/dates';
import { action } from '../ui/buttons';
import { describeError } from '../../core/errors';
import { defaultSavePath } from '../../core/file_names';
import { runExclusive } from '../../core/exclusive';
import { EXCLUSIVE_LABELS } from '../../core/exclusive_labels';
import { appliedProfileState, loadOwnRow, reviewProfileChange, bankChangeConfirmed, type ProfileChangeReviewData } from '../../profile/own_company_sync';
import { productNameWithVersion, sharedProfileStore } from '../../profile/own_profile_store';
import {
  applyProfileImport,
  ARCHIVE_FILE_NAME,
  ARCHIVE_FILTER,
  exportProfileArchive,
  planProfileImport,
  readArchiveFile,
  readProfileArchive,
  type ProfileImportPlan,
} from '../../profile/profile_archive';
import { describeImportValues } from './profile_editor_model';
import { ProfileError } from '../../profile/profile_error';
import { ConflictError, defaultProfileOf, readProfile, type Obj, type SaveResult } from '../../profile/profile_store';
import { ProfileChangeReview } from './ProfileChangeReview';
import { Modal } from '../ui/Modal';

const NEWER_FILE = '新しい版の共通ファイルです。製品を更新してください。';

export interface ProfileTransferPanelProps {
  revision: number;
  disabled: boolean;
  dirty: boolean;
  busy: boolean;
  onBusy: (busy: boolean) => void;
  onSaved: (result: SaveResult) => Promise<void>;
  onConflict: (revision: number) => void;
  onMessage: (tone: 'ok' | 'error', text: string) => void;
  onReload: () => Promise<void>;
}

async function checkFileRevision(revision: number): Promise<Obj> {
  const read = await readProfile(await sharedProfileStore());
  if (read.revision !== revision) throw new ConflictError(revision, read.revision);
  if (read.readOnly) throw new ProfileError('E_NEWER_FORMAT', NEWER_FILE);
  return read.document;
}

export function ProfileTransferPanel({ revision, disabled, dirty, busy, onBusy, onSaved, onConflict, onMessage, onReload }: ProfileTransferPanelProps) {
  const [exportOpen, setExportOpen] = useState(false);
  const [includes, setIncludes] = useState({ bank: false, staff: false, assets: false });
  const [plan, setPlan] = useState<{ plan: ProfileImportPlan; review: ProfileChangeReviewData; current: Obj } | null>(null);
  const [checked, setChecked] = useState(false);
  const [running, setRunning] = useState(false);

  const fail = (e: unknown) => {
    if (e instanceof ConflictError) onConflict(e.currentRevision);
    else onMessage('error', `入出力を完了できませんでした（${describeError(e)}）。`);
  };
  const run = async (fn: () => Promise<void>) => {
    setRunning(true);
    onBusy(true);
    try {
      await fn();
    } finally {
      setRunning(false);
      onBusy(false);
    }
  };

  const doExport = () =>
    run(async () => {
      try {
        const doc = await checkFileRevision(revision);
        if (!defaultProfileOf(doc)) throw new Error('自社情報を保存してから書き出してください。');
        const store = await sharedProfileStore();
        const written = await runExclusive(EXCLUSIVE_LABELS.profileExport, async () => {
          const bytes = await exportProfileArchive(store, {
            includeBankAccounts: includes.bank,
            includeStaff: includes.staff,
            includeAssets: includes.assets,
            appName: await productNameWithVersion(),
          });
          const back = await readProfileArchive(bytes);
          if (back.manifest.sourceRevision !== revision) throw new ConflictError(revision, back.manifest.sourceRevision);
          const path = await saveDialog({ filters: [ARCHIVE_FILTER], defaultPath: await defaultSavePath(ARCHIVE_FILE_NAME) });
          if (path === null) return false;
          await writeFile(path, bytes);
          return true;
        });
        if (!written) return;
        setExportOpen(false);
        onMessage('ok', '自社情報を .obprofile に書き出しました。');
      } catch (e) {
        setExportOpen(false);
        fail(e);
      }
    });

  const startImport = () =>
    run(async () => {
      try {
        const picked = await openDialog({ filters: [ARCHIVE_FILTER], multiple: false, directory: false });
        const path = Array.isArray(picked) ? picked[0] : picked;
        if (!path) return;
        const bytes = await readArchiveFile(fsClientFor(), path);
        const current = await checkFileRevision(revision);
        const made = await planProfileImport(await sharedProfileStore(), bytes, { today: todayIso() });
        if (made.baseRevision !== revision) throw new ConflictError(revision, made.baseRevision);
        const version = made.document.formatVersion;
        if (typeof version === 'number' && version > 1) throw new ProfileError('E_NEWER_FORMAT', '新しい版の自社情報が入っています。製品を更新してください。');
        const applied = await appliedProfileState();
        const row = await loadOwnRow();
        setChecked(false);
        setPlan({
          plan: made,
          current,
          review: reviewProfileChange(current, applied.snapshot, row as unknown as Record<string, unknown> | null, made.document),
        });
      } catch (e) {
        fail(e);
      }
    });

  const confirmImport = () =>
    run(async () => {
      if (!plan) return;
      try {
        const store = await sharedProfileStore();
        const appName = await productNameWithVersion();
        const result = await runExclusive(EXCLUSIVE_LABELS.profileImport, () => applyProfileImport(store, plan.plan, appName, { bankConfirmed: checked }));
        setPlan(null);
        await onSaved(result);
      } catch (e) {
        setPlan(null);
        if (e instanceof ConflictError) {
          onConflict(e.currentRevision);
          return;
        }
        await onReload();
        onMessage(
          'error',
          `取り込みを完了できませんでした。自社情報だけ保存済みの場合があります。読み直した内容と画像を確認し、同じファイルから取り込み直してください（${describeError(e)}）。`,
        );
      }
    });

  const off = busy || disabled || dirty || running;
  const values = plan ? describeImportValues(plan.current, plan.plan) : [];
  const hasError = plan?.plan.issues.some((i) => i.severity === 'error') ?? false;
  return (
    <div className="space-y-2">
      <div className="flex flex-wrap gap-2">
        <button
          type="button"
          {...action('secondary')}
          disabled={off}
          onClick={() => {
            setIncludes({ bank: false, staff: false, assets: false });
            setExportOpen(true);
          }}
        >
          書き出し
        </button>
        <button type="button" {...action('secondary')} disabled={off} onClick={startImport}>
          取り込み
        </button>
      </div>
      <p className="text-xs text-gray-600">
        別のPCと自社情報を受け渡すには .obprofile を使います。保存済みの内容が対象です。{dirty && '先に変更を保存してください。'}
      </p>
      {exportOpen && (
        <Modal open onEscape={running ? undefined : () => setExportOpen(false)} className="p-4">
          <div
            role="dialog"
            aria-modal="true"
            aria-labelledby="op-export-title"
            className="relative max-h-[90vh] w-full max-w-lg overflow-y-auto rounded-xl bg-white p-6 shadow-2xl"
          >
            <h2 id="op-export-title" className="mb-3 text-base font-bold text-gray-900">
              自社情報を書き出す
            </h2>
            <p className="text-sm text-gray-700">含める情報を選んでください。受け渡す相手と保存先を確かめてください。</p>
            <div className="mt-3 space-y-2 text-sm">
              {(
                [
                  ['bank', '振込先口座を含める'],
                  ['staff', '担当者と資格（個人情報）を含める'],
                  ['assets', '印影・ロゴ・担当者印の画像を含める'],
                ] as const
              ).map(([key, label]) => (
                <label key={key} className="flex items-center gap-2">
                  <input type="checkbox" checked={includes[key]} onChange={(e) => setIncludes({ ...includes, [key]: e.target.checked })} />
                  {label}
                </label>
              ))}
            </div>
            <p className="mt-2 text-xs text-gray-600">担当者印は「担当者と資格」と「画像」の両方を選んだときに含めます。手元にある参照画像だけが対象です。</p>
            <div className="mt-5 flex justify-end gap-2">
              <button type="button" {...action('secondary')} disabled={running} onClick={() => setExportOpen(false)}>
                戻る
              </button>
              <button type="button" {...action('primary')} disabled={running} onClick={doExport}>
                {running ? '書き出し中…' : '保存先を選んで書き出す'}
              </button>
            </div>
          </div>
        </Modal>
      )}
      {plan && (
        <Modal open onEscape={running ? undefined : () => setPlan(null)} className="p-4">
          <div
            role="dialog"
            aria-modal="true"
            aria-labelledby="op-import-title"
            className="relative max-h-[90vh] w-full max-w-3xl overflow-y-auto rounded-xl bg-white p-6 shadow-2xl"
          >
            <h2 id="op-import-title" className="mb-3 text-base font-bold text-gray-900">
              取り込む変更を確認
            </h2>
            <div className="space-y-3 text-sm">
              <p>確認して取り込むと、共通の自社情報を更新します。ファイルに含めなかった口座・担当者は同じ会社IDの現在値を残します。</p>
              <ProfileChangeReview rows={plan.review.rows} sections={plan.review.sections} bank={plan.review.bank} checked={checked} onChecked={setChecked} />
              <p className="font-medium">共通ファイルの変更項目（{values.length}件）</p>
              {values.length === 0 ? (
                <p className="text-gray-600">項目の変更はありません。</p>
              ) : (
                <table className="w-full border-collapse text-left text-xs">
                  <thead className="sticky top-0 bg-gray-100">
                    <tr>
                      <th className="border px-2 py-1">項目</th>
                      <th className="border px-2 py-1">変更前</th>
                      <th className="border px-2 py-1">変更後</th>
                    </tr>
                  </thead>
                  <tbody>
                    {values.map((v) => (
                      <tr key={v.path}>
                        <td className="border px-2 py-1 align-top">{v.label}</td>
                        <td className="border px-2 py-1 align-top whitespace-pre-wrap">{v.before}</td>
                        <td className="border px-2 py-1 align-top whitespace-pre-wrap">{v.after}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              )}
              <p className="font-medium">画像（{plan.plan.assets.length}件）</p>
              <ul className="text-xs">
                {plan.plan.assets.map((a) => (
                  <li key={a.path}>
                    {a.path}
                    {a.status === 'added' ? '（追加）' : a.status === 'replaced' ? '（置換）' : '（同じ）'}
                  </li>
                ))}
              </ul>
              <p className="text-xs text-gray-600">
                画像の保存に失敗すると、自社情報だけ保存済みになる場合があります。その場合は内容を読み直し、同じファイルから取り込み直してください。
              </p>
              {plan.plan.issues.map((i, k) => (
                <p key={k} className={`text-xs ${i.severity === 'error' ? 'text-red-700' : 'text-amber-700'}`}>
                  {i.message}（項目: {i.path}）
                </p>
              ))}
            </div>
            <div className="mt-5 flex justify-end gap-2">
              <button type="button" {...action('secondary')} disabled={running} onClick={() => setPlan(null)}>
                取り込まない
              </button>
              <button
                type="button"
                {...action('primary')}
                disabled={running || hasError || !bankChangeConfirmed(plan.review.bank, checked)}
                onClick={confirmImport}
              >
                {running ? '取り込み中…' : '確認して取り込む'}
              </button>
            </div>
          </div>
        </Modal>
      )}
    </div>
  );
}
