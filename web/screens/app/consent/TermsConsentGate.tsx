// Nothing of the application (no page, no loader, no database access) mounts
// before the current terms of use have been agreed to.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { LoaderCircle, TriangleAlert } from 'lucide-react';
import { action } from '../../ui/buttons';
import { SUPPORT_CONTACT } from '../support_contact';
import { applyTerminology } from '../../../core/terminology';
import { ConsentScreen } from './ConsentScreen';
import { failureText, markIpcReady, quitApp, takeEulaStatus, type EulaStatus } from './eula';

export function TermsConsentGate({ children }: { children: ReactNode }) {
  const [status, setStatus] = useState<EulaStatus | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [agreed, setAgreed] = useState(false);
  const started = useRef(false);

  const load = () => {
    setLoadError(null);
    takeEulaStatus()
      .then((s) => {
        setStatus(s);
        setAgreed(!s.needed);
        markIpcReady(true);
      })
      .catch((e) => {
        console.error('[TermsConsentGate]', e);
        setLoadError(failureText(e));
        markIpcReady(false);
      });
  };

  // Once per run, also under strict mode's repeated effects.
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    load();
  }, []);

  if (agreed) return <>{children}</>;
  if (loadError !== null) {
    return (
      <div className="flex h-screen items-center justify-center bg-gray-100 p-6">
        <div role="alert" className="w-full max-w-lg rounded-xl bg-white p-8 shadow-lg">
          <TriangleAlert className="h-8 w-8 text-red-600" aria-hidden />
          <h1 className="mt-3 text-lg font-bold text-gray-900">利用規約を読み込めませんでした</h1>
          <p className="mt-3 text-sm text-gray-700">
            もう一度読み込んでも表示されない場合は、Calverond を終了して起動し直してください。 それでも直らないときは {SUPPORT_CONTACT} までご連絡ください。
          </p>
          <p className="mt-3 text-sm break-words text-gray-600">詳細: {applyTerminology(loadError)}</p>
          <div className="mt-6 flex justify-end gap-2">
            <button type="button" {...action('secondary')} onClick={() => void quitApp()}>
              終了する
            </button>
            <button type="button" {...action('primary')} onClick={load}>
              もう一度読み込む
            </button>
          </div>
        </div>
      </div>
    );
  }
  if (status) return <ConsentScreen status={status} onAgreed={() => setAgreed(true)} />;
  return (
    <div className="flex h-screen items-center justify-center gap-2 text-gray-600">
      <LoaderCircle className="h-5 w-5 animate-spin" aria-hidden />
      起動しています…
    </div>
  );
}
