// Tells, once at start, that a restore stopped before it finished.
import { useState } from 'react';
import { TriangleAlert } from 'lucide-react';
import { action } from '../ui/buttons';
import { getBusyLabel } from '../../core/exclusive';
import { settleStartup } from '../../core/startup_queue';
import { Modal } from '../ui/Modal';
import { restoreNoticeStart } from './restore_notice_text';
import { useRunOnce } from './run_once';
import { clearRestoreFlag, getRestoreFlag } from './slots/restore_flag';

export function RestoreInterruptedNotice({ onNavigate }: { onNavigate: () => void }) {
  const [stamp, setStamp] = useState<string | null>(null);

  useRunOnce(() => {
    // The notices after this one wait until it has been read (and dealt with).
    getRestoreFlag()
      .then((s) => {
        setStamp(s);
        settleStartup('restore-notice', s === null ? 'done' : 'showing');
      })
      .catch((e) => {
        console.error('[RestoreInterruptedNotice]', e);
        settleStartup('restore-notice', 'done');
      });
  });

  const dismiss = () => {
    setStamp(null);
    settleStartup('restore-notice', 'done');
    // While an operation runs the flag stays for the next start.
    if (getBusyLabel() === null) {
      clearRestoreFlag().catch((e) => console.error('[RestoreInterruptedNotice]', e));
    }
  };
  if (stamp === null) return null;
  return (
    <Modal open onEscape={dismiss}>
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="restore-notice-title"
        className="relative w-full max-w-lg overflow-hidden rounded-xl bg-white shadow-2xl"
      >
        <header className="flex items-center gap-2 bg-orange-700 px-5 py-3 text-white">
          <TriangleAlert className="h-5 w-5" aria-hidden />
          <h2 id="restore-notice-title" className="font-bold">
            復元が途中で止まりました
          </h2>
        </header>
        <div className="space-y-3 px-5 py-4 text-sm text-gray-700">
          <p>{restoreNoticeStart(stamp)}データの復元が、終わる前に止まりました（アプリが閉じた・パソコンの電源が切れたなど）。</p>
          <p>途中までの変更は取り消されるため、データは復元を始める前のままのはずです。念のため、会社・作業員・工事の中身を確かめてください。</p>
          <p>
            違っているときは、［設定とデータ］→［バックアップと復元］の「復元する前」の控えから戻せます。もう一度復元するときも［設定とデータ］から行えます。
          </p>
        </div>
        <footer className="flex justify-end gap-2 border-t border-gray-200 px-5 py-3">
          <button type="button" {...action('secondary')} onClick={dismiss}>
            閉じる
          </button>
          <button
            type="button"
            {...action('primary')}
            onClick={() => {
              dismiss();
              onNavigate();
            }}
          >
            設定とデータを開く
          </button>
        </footer>
      </div>
    </Modal>
  );
}
