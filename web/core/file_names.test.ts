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
    // Bidirectional controls and line separators would let a name show a false extension.
    ['請求書\u202Efdp.exe', '請求書_fdp.exe'],
    ['a\u202Ab\u202Bc\u202Cd\u202De\u200Ef\u200Fg\u061Ch', 'a_b_c_d_e_f_g_h'],
    ['a\u2066b\u2067c\u2068d\u2069e', 'a_b_c_d_e'],
    ['一行目\u2028二行目\u2029.pdf', '一行目_二行目_.pdf'],
    ['壊れた\uD800名前\uDC00.pdf', '壊れた_名前_.pdf'],
    ['絵文字😀.pdf', '絵文字😀.pdf'],
  ])('%j → %j', (name, expected) => {
    expect(sanitizeFileName(name)).toBe(expected);
  });

  const bytes = (s: string) => new TextEncoder().encode(s).length;

  it.each([
    // name, expected length in bytes, expected ending
    ['あ'.repeat(100) + '.pdf', 253, 'あ.pdf'], // 84 × 3 + 4 = 256 would pass the limit
    ['a'.repeat(300) + '.xlsx', 255, 'a.xlsx'],
    ['😀'.repeat(80) + '.pdf', 252, '😀.pdf'], // surrogate pairs are never split
    ['a'.repeat(255), 255, 'a'],
    ['あ'.repeat(90), 255, 'あ'],
    ['名'.repeat(50) + '.' + 'x'.repeat(300), 255, 'x'], // no extension worth keeping
    ['a'.repeat(250) + '.'.repeat(10) + 'b.pdf', 254, 'a.pdf'], // no dot left before the extension
  ])('cuts a long name to 255 bytes, keeping the extension (%#)', (name, length, ending) => {
    const out = sanitizeFileName(name);
    expect(bytes(out)).toBe(length);
    expect(out.endsWith(ending)).toBe(true);
    expect(out).not.toMatch(/\uFFFD/u);
    expect(sanitizeFileName(out)).toBe(out);
  });

  it('leaves a name of exactly 255 bytes alone', () => {
    const name = 'あ'.repeat(83) + '.pdf'; // 249 + 4 = 253
    expect(sanitizeFileName(name)).toBe(name);
    const full = 'a'.repeat(251) + '.pdf';
    expect(sanitizeFileName(full)).toBe(full);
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
