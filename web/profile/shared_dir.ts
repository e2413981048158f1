// The maker-wide shared folder as the interface sees it: the host's record,
// read once per run, and the paths built from it.
import { invoke } from '../host/invoke';

export interface SharedDirState {
  path: string | null;
  from_env: boolean;
  error: string | null;
}

/** What a run without an answer from the host uses: no shared folder at all. */
export const SHARED_DIR_UNKNOWN: SharedDirState = {
  path: null,
  from_env: false,
  error: '共通フォルダの場所を確認できません。Calverond を起動し直してください。',
};

/** The default folder's name in messages (and as a profile's source). */
export const DEFAULT_SHARED_DIR_LABEL = '%APPDATA%\\Obrivan\\Shared';

let cached: Promise<SharedDirState> | null = null;

/** Asks the host once per run; a failed call is answered (and kept) as SHARED_DIR_UNKNOWN. */
export function loadSharedDirState(): Promise<SharedDirState> {
  if (!cached) {
    cached = invoke<SharedDirState>('get_shared_dir').catch((e: unknown) => {
      console.warn('[shared-dir]', e);
      return SHARED_DIR_UNKNOWN;
    });
  }
  return cached;
}

/** Tests only: forget the cached answer. */
export function resetSharedDirStateForTests(): void {
  cached = null;
}

/** A label for messages, not a path for file access. */
export function sharedDirLabel(state: SharedDirState): string {
  return state.path ?? DEFAULT_SHARED_DIR_LABEL;
}

/**
 * The shared folder (or `sub` below it). With a folder from the environment
 * the answer is absolute; otherwise it is relative to the file-system
 * plugin's "Data" base folder. Throws the record's error when it has one.
 */
export function sharedFolderPath(state: SharedDirState, sub?: string): string {
  if (state.error) throw new Error(state.error);
  const base = state.path === null ? 'Obrivan/Shared' : state.path.replace(/[\\/]+$/, '');
  return sub ? `${base}/${sub}` : base;
}
