// The full-window consent screen: read to the end, tick, agree; or decline and quit.
import { useState } from 'react';
import { CircleCheck, LoaderCircle, TriangleAlert } from 'lucide-react';
import { action } from '../../ui/buttons';
import { ConfirmDialog } from '../../ui/ConfirmDialog';
import { applyTerminology, ui } from '../../../core/terminology';
import { failureText, quitApp, recordEulaConsent, type EulaStatus } from './eula';
import { termsVersionLabel } from './terms_markdown';
import { TermsDocument } from './TermsDocument';

export function ConsentScreen({ status, onAgreed }: { status: EulaStatus; onAgreed: () => void }) {
  const [readToEnd, setReadToEnd] = useState(false);
  const [checked, setChecked] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [declining, setDeclining] = useState(false);
  const canAgree = readToEnd && checked && !saving;

  const agree = async () => {
    if (!canAgree) return;
    setSaving(true);
    setSaveError(null);
    try {
      await recordEulaConsent(status.terms_sha256);
      onAgreed();
    } catch (e) {
      console.error('[ConsentScreen]', e);
      setSaveError(failureText(e));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex h-screen flex-col bg-gray-50">
      <header className="flex items-center gap-4 bg-green-900 px-8 py-5 text-white">
        <img src="/calverond.svg" alt="Calverond" className="h-10 w-10" />
        <div>
          <h1 className="text-xl font-bold">Calverond をお使いになる前に</h1>
          <p className="text-sm text-green-100">利用規約（ソフトウェア使用許諾契約）をお読みいただき、同意のうえでお使いください。</p>
        </div>
      </header>
      <main className="mx-auto flex min-h-0 w-full max-w-4xl flex-1 flex-col gap-3 px-8 py-5">
        {status.reason === 'terms_changed' && (
          <div className="flex items-center gap-2 rounded-md border border-yellow-300 bg-yellow-50 px-4 py-2 text-sm text-yellow-900">
            <TriangleAlert className="h-4 w-4 shrink-0 text-yellow-600" aria-hidden />
            利用規約が改定されました。改定後の内容をお読みのうえ、あらためて同意をお願いします。
          </div>
        )}
        <div className="flex items-baseline justify-between text-sm">
          <span className="font-bold text-gray-800">利用規約の全文</span>
          <span className="text-gray-500">条文の版: {termsVersionLabel(status.terms_sha256)}</span>
        </div>
        <TermsDocument text={status.terms_text} onReadToEnd={() => setReadToEnd(true)} className="min-h-0 flex-1" />
        {readToEnd ? (
          <p className="flex items-center gap-1.5 text-sm text-green-700">
            <CircleCheck className="h-4 w-4" aria-hidden />
            最後までお読みいただきました
          </p>
        ) : (
          <p className="text-sm text-orange-800">▼ 最後までスクロールすると、同意のチェックを入れられるようになります</p>
        )}
        <label htmlFor="eula-agree" className={`flex items-center gap-2 text-sm ${readToEnd ? 'text-gray-900' : 'text-gray-400'}`}>
          <input id="eula-agree" type="checkbox" className="h-4 w-4" disabled={!readToEnd} checked={checked} onChange={(e) => setChecked(e.target.checked)} />
          上記の利用規約をすべて読み、内容に同意します
        </label>
        {saveError !== null && (
          <div role="alert" className="rounded-md border border-red-300 bg-red-50 px-4 py-3 text-sm text-red-900">
            <p>同意の記録を保存できませんでした。もう一度「同意して始める」を押してください。</p>
            <p className="mt-1 break-words whitespace-pre-wrap">詳細: {applyTerminology(saveError)}</p>
          </div>
        )}
        <div className="flex items-center justify-between pt-1">
          <button type="button" {...action('secondary')} disabled={saving} onClick={() => setDeclining(true)}>
            同意しない（終了する）
          </button>
          <button type="button" {...action('primary')} disabled={!canAgree} onClick={agree}>
            {saving && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
            同意して始める
          </button>
        </div>
      </main>
      <ConfirmDialog
        open={declining}
        title="利用規約に同意しない"
        message={ui`利用規約に同意いただけない場合、Calverond はお使いいただけません。\nCalverond を終了します。よろしいですか？`}
        confirmLabel="終了する"
        cancelLabel="戻る"
        variant="warning"
        onConfirm={quitApp}
        onCancel={() => setDeclining(false)}
      />
    </div>
  );
}
