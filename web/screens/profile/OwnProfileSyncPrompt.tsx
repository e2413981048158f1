// Asked once after start: publish the own company as the shared profile when
// none exists, or apply a profile another product changed.
import { useEffect, useState } from 'react';
import { setSetting } from '../../data/db_requests';
import { action } from '../ui/buttons';
import { describeError } from '../../core/errors';
import { applySharedProfile, bankChangeConfirmed, KEY_EXPORT_ASKED, publishOwnRow, startupCheck, type StartupOffer } from '../../profile/own_company_sync';
import { ProfileChangeReview } from './ProfileChangeReview';
import { Modal } from '../ui/Modal';
import { ConflictError } from '../../profile/profile_store';
import { loadSharedDirState, sharedDirLabel } from '../../profile/shared_dir';
import { shortTime } from './profile_editor_model';
import { applyTerminology } from '../../core/terminology';
import { useStartupTurn } from '../app/startup_turn';
import { settleStartup } from '../../core/startup_queue';

export function OwnProfileSyncPrompt({ onOpenEditor }: { onOpenEditor: () => void }) {
  const [offer, setOffer] = useState<StartupOffer>(null);
  const [folder, setFolder] = useState('');
  const [checked, setChecked] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Asked only after the start-up notices before it (an interrupted restore) were dealt with.
  const turn = useStartupTurn('own-profile-prompt');

  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const state = await loadSharedDirState();
        const found = await startupCheck();
        if (!live) return;
        setFolder(sharedDirLabel(state));
        setOffer(found);
        settleStartup('own-profile-prompt', found ? 'showing' : 'done');
      } catch (e) {
        console.error('自社情報の確認に失敗しました', e);
        settleStartup('own-profile-prompt', 'done');
      }
    })();
    return () => {
      live = false;
    };
  }, []);

  if (!offer || !turn) return null;
  const close = () => {
    setOffer(null);
    settleStartup('own-profile-prompt', 'done');
  };
  const run = async (fn: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await fn();
    } finally {
      setBusy(false);
    }
  };
  const later = () =>
    run(async () => {
      if (offer.kind === 'export') await setSetting(KEY_EXPORT_ASKED, 'no').catch((e) => console.error(e));
      close();
    });
  const exportNow = () =>
    run(async () => {
      try {
        await publishOwnRow(offer.read);
        close();
      } catch (e) {
        setError(
          e instanceof ConflictError
            ? 'ほかの製品が先に自社情報を保存しました。「自社情報」の画面で読み直してください。'
            : `書き出せませんでした（${describeError(e)}）`,
        );
      }
    });
  const applyNow = () =>
    run(async () => {
      try {
        await applySharedProfile(offer.read);
        close();
      } catch (e) {
        setError(`反映できませんでした（${describeError(e)}）`);
      }
    });

  const doc = offer.read.document;
  const by = typeof doc.updatedBy === 'string' ? doc.updatedBy : '';
  const at = shortTime(doc.updatedAt);
  return (
    <Modal open onEscape={busy ? undefined : close} className="p-4">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="own-profile-sync-title"
        className={`relative max-h-[90vh] w-full overflow-y-auto rounded-xl bg-white p-6 shadow-2xl ${offer.kind === 'apply' ? 'max-w-3xl' : 'max-w-lg'}`}
      >
        <h2 id="own-profile-sync-title" className="mb-3 text-base font-bold text-gray-900">
          {offer.kind === 'export' ? '自社情報を Obrivan 製品共通にしますか' : '自社情報が更新されています'}
        </h2>
        {offer.kind === 'export' ? (
          <div className="space-y-2 text-sm text-gray-800">
            <p>自社として登録した会社（{offer.name}）を、自社情報として書き出しますか。</p>
            <p className="rounded-md bg-blue-50 p-2 text-blue-900">
              この内容はインストール済みの Obrivan 製品すべてで使われます（保存先: {folder}
              {folder.startsWith('/') ? '/' : '\\'}company-profile.json）。
            </p>
            <p className="text-xs text-gray-600">「今はしない」を選ぶと、次からは聞きません。あとで［設定とデータ］→［自社情報］から書き出せます。</p>
          </div>
        ) : (
          <div className="space-y-2 text-sm text-gray-800">
            <p>
              ほかの製品で自社情報が変更されました（{by}
              {at ? `・${at}` : ''}・第{offer.read.revision}版）。この製品の既定値に反映しますか。
            </p>
            <ProfileChangeReview rows={offer.rows} sections={offer.sections} bank={offer.bank} checked={checked} onChecked={setChecked} />
          </div>
        )}
        {error && (
          <p role="alert" className="mt-3 text-sm text-red-700">
            {applyTerminology(error)}
          </p>
        )}
        <div className="mt-5 flex flex-wrap items-center justify-between gap-2">
          <button
            type="button"
            {...action('link')}
            disabled={busy}
            onClick={() => {
              close();
              onOpenEditor();
            }}
          >
            自社情報の画面を開く
          </button>
          <div className="flex gap-2">
            <button type="button" {...action('secondary')} disabled={busy} onClick={later}>
              今はしない
            </button>
            {offer.kind === 'export' ? (
              <button type="button" {...action('primary')} disabled={busy} onClick={exportNow}>
                書き出す
              </button>
            ) : (
              <button type="button" {...action('primary')} disabled={busy || !bankChangeConfirmed(offer.bank, checked)} onClick={applyNow}>
                反映する
              </button>
            )}
          </div>
        </div>
      </div>
    </Modal>
  );
}
