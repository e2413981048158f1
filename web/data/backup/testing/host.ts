// Test helpers: a test host with its own home, with the interface pointed at
// it, and a way back to the host of the whole test run.
import { inject } from 'vitest';
import { hostPath, startTestHost, type TestHost } from '../../../../tests/host/testhost';
import { configureHost } from '../../../host/invoke';
import { SqlDatabase } from '../../../host/sql';
import { forgetDb, openedDb } from '../../connection';

export interface FreshHost {
  host: TestHost;
  db: SqlDatabase;
  /** Points the interface at this host again (after another one was used). */
  use(): Promise<SqlDatabase>;
  stop(): Promise<void>;
}

export async function startFreshHost(): Promise<FreshHost> {
  const host = await startTestHost();
  const use = async () => {
    configureHost({ base: host.base, token: host.token });
    forgetDb();
    return await openedDb();
  };
  const db = await use();
  return {
    host,
    db,
    use,
    async stop() {
      const shared = inject('host');
      configureHost({ base: shared.base, token: shared.token });
      forgetDb();
      await host.stop();
    },
  };
}

/** Queues answers for the next open/save dialogs of the host (null = cancelled). */
export async function queueDialogAnswers(host: TestHost, answers: (string | string[] | null)[]): Promise<void> {
  const res = await fetch(`${host.origin}/__test/dialog`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({
      answers: answers.map((a) => (a === null ? null : Array.isArray(a) ? a.map(hostPath) : hostPath(a))),
    }),
  });
  if (!res.ok) throw new Error(`dialog queue refused: ${res.status} ${await res.text()}`);
}
