import { afterEach, describe, expect, inject, it } from 'vitest';
import { configureHost } from '../host/invoke';
import { loadSharedDirState, resetSharedDirStateForTests, SHARED_DIR_UNKNOWN } from './shared_dir';

const host = inject('host');

describe('loadSharedDirState', () => {
  afterEach(() => {
    resetSharedDirStateForTests();
    configureHost({ base: host.base, token: host.token });
  });

  it('asks the host once per run', async () => {
    const first = loadSharedDirState();
    expect(loadSharedDirState()).toBe(first);
    expect(await first).toEqual({ path: null, from_env: false, error: null });
  });

  it('keeps the no-folder answer when the host cannot be asked', async () => {
    configureHost({ base: 'http://127.0.0.1:9/ipc', token: host.token });
    expect(await loadSharedDirState()).toEqual(SHARED_DIR_UNKNOWN);
    configureHost({ base: host.base, token: host.token });
    expect(await loadSharedDirState()).toEqual(SHARED_DIR_UNKNOWN);
  });
});
