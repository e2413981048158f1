// The automatic copies: the newest five (all on request) with the way back to
// each, the folder they live in, and the attention text for the section.
import { useCallback, useEffect, useState } from 'react';
import { FolderOpen, LoaderCircle, RotateCcw } from 'lucide-react';
import { action } from '../ui/buttons';
import { ConfirmDialog } from '../ui/ConfirmDialog';
import { describeError } from '../../core/errors';
import { useBusyLabel } from '../../core/exclusive';
import { backupKindLabel, listBackups, openBackupFolder, restoreFromBackupName, type BackupEntry } from '../../data/backup';
import type { RestoreResult } from '../../data/backup/restore';
import { backupSizeText } from './data_tools_texts';
import { ui, type UiText } from '../../core/terminology';

export interface BackupPanelProps {
  refreshKey: number;
  disabled: boolean;
  onRestored: (result: RestoreResult) => void;
  onError: (message: UiText) => void;
  onAttention: (text: string | null) => void;
}

const SHOWN = 5;

export function BackupPanel({ refreshKey, disabled, onRestored, onError, onAttention }: BackupPanelProps) {
  const [entries, setEntries] = useState<BackupEntry[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [all, setAll] = useState(false);
  const [target, setTarget] = useState<BackupEntry | null>(null);
  const [reload, setReload] = useState(0);
  const busyLabel = useBusyLabel();

  useEffect(() => {
    let live = true;
    listBackups().then(
      (list) => {
        if (!live) return;
        setEntries(list);
        setLoadError(null);
        onAttention(list.some((e) => e.kind === 'daily') ? null : '毎日の控えがまだありません');
      },
      (e: unknown) => {
        if (!live) return;
        setLoadError(describeError(e));
        onAttention(`控えの一覧を読めません：${describeError(e)}`);
      },
    );
    return () => {
      live = false;
    };
  }, [refreshKey, reload, onAttention]);

  const openFolder = async () => {
    try {
      await openBackupFolder();
    } catch (e) {
      onError(ui`フォルダを開けませんでした: ${describeError(e)}`);
    }
  };

  const restore = useCallback(async () => {
    const entry = target;
    setTarget(null);
    if (!entry) return;
    try {
      onRestored(await restoreFromBackupName(entry.name));
    } catch (e) {
      onError(ui`復元エラー: ${describeError(e)}`);
    } finally {
      setReload((n) => n + 1);
    }
  }, [target, onRestored, onError]);

  const newestDaily = entries?.find((e) => e.kind === 'daily');
  const shown = entries ? (all ? entries : entries.slice(0, SHOWN)) : [];
  return (
    <div id="data-auto-backup" className="space-y-3 rounded-md border border-gray-200 p-4">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h3 className="font-bold text-gray-900">自動バックアップ</h3>
        <button type="button" {...action('secondary')} title="USB メモリなど別の場所へ写すときに" onClick={() => void openFolder()}>
          <FolderOpen className="h-4 w-4" aria-hidden />
          フォルダを開く
        </button>
      </div>
      <p className="text-sm text-gray-600">
        その日に初めて起動したとき（14日分）と、削除・取込・上書きの直前（会社・作業員・工事・資格・出力履歴・見本データの削除、会社を工事から外す、
        CSV・提出ファイル・Pellumo
        の取込など。合わせて20回分）、復元の直前（別に20回分）に、全部のデータを自動で残します。このパソコンの中だけに保存され、外部へは送りません。
        パソコンの故障に備えるには、上の［バックアップ保存］で別の場所（USB メモリなど）にも保存してください。
      </p>
      {loadError !== null ? (
        <p role="alert" className="text-sm text-red-700">
          一覧を読めませんでした: {loadError}{' '}
          <button type="button" {...action('link')} onClick={() => setReload((n) => n + 1)}>
            読み直す
          </button>
        </p>
      ) : entries === null ? (
        <p className="flex items-center gap-2 text-sm text-gray-600">
          <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />
          読み込み中...
        </p>
      ) : entries.length === 0 ? (
        <p className="text-sm text-gray-600">まだありません（次に起動したときに今日の分を残します）。</p>
      ) : (
        <>
          {newestDaily && <p className="text-sm text-gray-700">最新の毎日の分: {newestDaily.taken_at}</p>}
          <ul className="divide-y divide-gray-100 rounded-md border border-gray-200" data-testid="backup-list">
            {shown.map((entry) => (
              <li key={entry.name} className="flex flex-wrap items-center gap-3 px-3 py-2 text-sm">
                <span className="min-w-40 tabular-nums">{entry.taken_at}</span>
                <span className={`rounded px-2 py-0.5 text-xs ${entry.kind === 'daily' ? 'bg-gray-100 text-gray-700' : 'bg-orange-100 text-orange-800'}`}>
                  {backupKindLabel(entry.kind)}
                </span>
                <span className="text-xs text-gray-500 tabular-nums">{backupSizeText(entry.size)}</span>
                <button
                  type="button"
                  {...action('danger', 'ml-auto px-3 py-1')}
                  title="この時点の状態にデータを戻す"
                  disabled={disabled}
                  onClick={() => setTarget(entry)}
                >
                  {busyLabel !== null ? <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden /> : <RotateCcw className="h-4 w-4" aria-hidden />}
                  この状態に戻す
                </button>
              </li>
            ))}
          </ul>
          {entries.length > SHOWN && (
            <button type="button" {...action('link')} onClick={() => setAll((v) => !v)}>
              {all ? 'たたむ' : `ほか${entries.length - SHOWN}件を表示`}
            </button>
          )}
        </>
      )}
      <ConfirmDialog
        open={target !== null}
        title="自動バックアップから戻す"
        message={ui`いまのデータを全部「${target?.taken_at ?? ''}（${target ? backupKindLabel(target.kind) : ''}）」の状態に入れ替えます。
それ以降に入力・変更した内容はなくなります。

戻す直前の状態も自動バックアップに残るので、戻し間違えてもやり直せます。続けますか？`}
        confirmLabel="戻す"
        onConfirm={restore}
        onCancel={() => setTarget(null)}
      />
    </div>
  );
}
