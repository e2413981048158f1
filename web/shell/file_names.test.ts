import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('../host/path', () => ({ documentDir: vi.fn(), join: vi.fn() }));
import * as path from '../host/path';
import { defaultSavePath, sanitizeFileName } from './file_names';

afterEach(() => vi.resetAllMocks());

describe('sanitizeFileName', () => {
  it.each([
    ['作業員名簿_2025-04-01.pdf', '作業員名簿_2025_04_01.pdf'],
    ['a\\b/c:d*e?f"g<h>i|j k', 'a_b_c_d_e_f_g_h_i_j_k'],
    ['...', 'output'],
    ['', 'output'],
    [' 名簿.pdf', '_名簿.pdf'],
    ['名簿.', '名簿'],
    ['..隠し..名簿...', '隠し..名簿'],
    ['全角　スペース／は残す', '全角　スペース／は残す'],
    ['一行目\n二行目\t\r.pdf', '一行目_二行目__.pdf'],
    ['nul\u0000del\u007fc1\u0085', 'nul_del_c1_'],
  ])('%j → %j', (name, expected) => {
    expect(sanitizeFileName(name)).toBe(expected);
  });
});

describe('defaultSavePath', () => {
  it('joins the sanitised name to the Documents folder', async () => {
    vi.mocked(path.documentDir).mockResolvedValue('/home/u/Documents');
    vi.mocked(path.join).mockImplementation(async (...p: string[]) => p.join('/'));
    await expect(defaultSavePath('週次サマリー_2025-04-01.pdf')).resolves.toBe('/home/u/Documents/週次サマリー_2025_04_01.pdf');
  });

  it.each(['documentDir', 'join'] as const)('answers the bare name when %s fails', async (which) => {
    vi.mocked(path.documentDir).mockResolvedValue('/home/u/Documents');
    vi.mocked(path.join).mockResolvedValue('/x');
    vi.mocked(path[which]).mockRejectedValue('path service unavailable');
    await expect(defaultSavePath('a b.pdf')).resolves.toBe('a_b.pdf');
  });
});
