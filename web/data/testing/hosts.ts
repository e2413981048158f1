// Pointing the data layer at a test host: the shared one of the host project,
// or one a test started with its own home.
import { afterAll, beforeAll, inject } from 'vitest';
import { configureHost } from '../../host/invoke';
import { startTestHost, type TestHost } from '../../../tests/host/testhost';
import { forgetDb } from '../connection';

export function useHost(host: Pick<TestHost, 'base' | 'token'>): void {
  configureHost({ base: host.base, token: host.token });
  forgetDb();
}

export function useSharedHost(): void {
  useHost(inject('host'));
}

/**
 * Gives the calling test file a host with its own home, started before its
 * other hooks and stopped after them: for data that must not reach the shared
 * host's database (a fixture that plants old, inconsistent rows, say).
 * Call it at the top level, before the file's own `beforeAll`; the answer
 * holds the host's members once that hook has run.
 */
export function useOwnHostForFile(): TestHost {
  const holder = {} as TestHost;
  beforeAll(async () => {
    Object.assign(holder, await startTestHost());
    useHost(holder);
  });
  afterAll(async () => {
    await holder.stop?.();
  });
  return holder;
}
