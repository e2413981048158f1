import { describe, expect, it } from 'vitest';
import { DEFAULT_SHARED_DIR_LABEL, sharedDirLabel, sharedFolderPath, type SharedDirState } from './shared_dir';

const state = (path: string | null, error: string | null = null): SharedDirState => ({ path, from_env: path !== null || error !== null, error });

describe('shared folder paths', () => {
  it.each([
    [state(null), undefined, 'Obrivan/Shared'],
    [state(null), 'company-profile.json', 'Obrivan/Shared/company-profile.json'],
    [state('/srv/shared'), 'history/2026-12.jsonl', '/srv/shared/history/2026-12.jsonl'],
    [state('D:\\Share\\Obrivan\\/'), undefined, 'D:\\Share\\Obrivan'],
    [state('D:\\Share'), 'pellumo-to-calverond', 'D:\\Share/pellumo-to-calverond'],
  ])('%j + %s', (s, sub, expected) => {
    expect(sharedFolderPath(s, sub)).toBe(expected);
  });

  it('an error in the record is the error of every use', () => {
    const refused = state(null, 'OBRIVAN_SHARED_DIR が絶対パスではありません: x');
    expect(() => sharedFolderPath(refused, 'a')).toThrow('OBRIVAN_SHARED_DIR が絶対パスではありません: x');
  });

  it('labels name the chosen folder or the default', () => {
    expect(sharedDirLabel(state('/srv/shared'))).toBe('/srv/shared');
    expect(sharedDirLabel(state(null))).toBe(DEFAULT_SHARED_DIR_LABEL);
    expect(DEFAULT_SHARED_DIR_LABEL).toBe('%APPDATA%\\Obrivan\\Shared');
  });
});
