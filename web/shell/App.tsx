// Placeholder root until the application shell arrives: it proves the page
// loads under the policy and reaches the host.
import { useEffect, useState } from 'react';
import { invoke } from '../host/invoke';

export function App() {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    invoke<string>('plugin:app|version')
      .then((v) => setVersion(v))
      .catch(() => setVersion(''))
      .finally(() => {
        document.documentElement.dataset.ipcReady = '1';
      });
  }, []);
  return (
    <main className="p-8 font-sans">
      <h1 className="text-xl font-bold">Calverond - 安全書類作成ツール</h1>
      <p data-testid="version">{version ?? '…'}</p>
    </main>
  );
}
