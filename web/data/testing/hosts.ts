// Pointing the data layer at a test host: the shared one of the host project,
// or one a test started with its own home.
import { inject } from 'vitest';
import { configureHost } from '../../host/invoke';
import type { TestHost } from '../../../tests/host/testhost';
import { forgetDb } from '../connection';

export function useHost(host: Pick<TestHost, 'base' | 'token'>): void {
  configureHost({ base: host.base, token: host.token });
  forgetDb();
}

export function useSharedHost(): void {
  useHost(inject('host'));
}
